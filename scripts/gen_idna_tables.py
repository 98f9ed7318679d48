#!/usr/bin/python3
"""Generates the Unicode tables behind the IDNA "domain to ASCII" code (host/src/url/idna/).

Inputs, all from Debian packages so every build platform gets the same tables:
  * python3-idna: module `idna.uts46data`, the UTS #46 IDNA mapping table. The Debian package carries
    version 14.0.0 (checked below). Its format: `uts46data` is a tuple of rows sorted by code point,
    `(first, status)` or `(first, status, mapping)`; a row covers `first` up to the next row's `first` - 1,
    and every code point of a row with a mapping maps to that same string. Status letters:
      'V' valid, 'M' mapped, 'D' deviation, 'I' ignored, 'X' disallowed,
      '3' disallowed_STD3_valid (no mapping) or disallowed_STD3_mapped (with mapping).
  * unicode-data (15.0.0): UnicodeData.txt (canonical decompositions, combining classes, bidi classes,
    general categories), CompositionExclusions.txt, extracted/DerivedJoiningType.txt.

Decisions baked into the output:
  * Only nontransitional processing is needed, so 'D' (deviation) becomes valid.
  * UseSTD3ASCIIRules is applied at run time as a check on ASCII code points (lowercase letters, digits and
    hyphen-minus only, as in UTS #46 from 15.1 on). The table therefore folds '3' rows into valid or mapped.
    The only difference to a 14.0-style STD3 table is that U+2260, U+226E, U+226F stay valid in strict mode.
  * Property data is 15.0 while the mapping table is 14.0. Code points first assigned in 15.0 are disallowed
    by the mapping table, so their properties never matter; properties of unassigned code points are filled
    from the preceding range to keep the range tables short.

Usage: gen_idna_tables.py --unicode-dir /usr/share/unicode --out-dir DIR
Writes DIR/idna_mapping_data.cpp, DIR/idna_property_data.cpp, DIR/idna_normalization_data.cpp.
"""

import argparse
import os
import sys

import idna.uts46data

EXPECTED_UTS46_VERSION = "14.0.0"
EXPECTED_UCD_VERSION = "15.0.0"
MAX_CODE_POINT = 0x10FFFF

# Must match the enums in host/src/url/idna/unicode_data.hpp (the generated code static_asserts them).
MAPPING_KINDS = {"valid": 0, "ignored": 1, "disallowed": 2, "mapped_to_sequence": 3, "mapped_by_offset": 4,
                 "mapped_alternating": 5}
MAPPING_KIND_SHIFT = 29
SEQUENCE_LENGTH_BITS = 5

BIDI_CLASSES = {"other": 0, "L": 1, "R": 2, "AL": 3, "EN": 4, "ES": 5, "ET": 6, "AN": 7, "CS": 8,
                "NSM": 9, "BN": 10, "ON": 11}
BIDI_ENUM_NAMES = {"other": "other", "L": "left_to_right", "R": "right_to_left", "AL": "arabic_letter",
                   "EN": "european_number", "ES": "european_separator", "ET": "european_terminator",
                   "AN": "arabic_number", "CS": "common_separator", "NSM": "nonspacing_mark",
                   "BN": "boundary_neutral", "ON": "other_neutral"}
JOINING_TYPES = {"U": 0, "L": 1, "R": 2, "D": 3, "T": 4, "C": 5}
JOINING_ENUM_NAMES = {"U": "non_joining", "L": "left_joining", "R": "right_joining", "D": "dual_joining",
                      "T": "transparent", "C": "join_causing"}

# Packed property word, must match unicode_data.hpp.
CCC_SHIFT, BIDI_SHIFT, JOINING_SHIFT, MARK_BIT, NFC_CHECK_BIT = 0, 8, 12, 15, 16

HANGUL_S_BASE, HANGUL_S_COUNT = 0xAC00, 11172


def fail(message):
    sys.exit(f"gen_idna_tables: {message}")


def read_ucd_version(path):
    with open(path, encoding="utf-8") as f:
        first = f.readline()
    # e.g. "# CompositionExclusions-15.0.0.txt"
    name = first.strip().lstrip("#").strip()
    return name.rsplit("-", 1)[-1].removesuffix(".txt")


def parse_code_point_field(field):
    """'0640' or '0883..0885' -> (first, last)."""
    if ".." in field:
        a, b = field.split("..")
        return int(a, 16), int(b, 16)
    return int(field, 16), int(field, 16)


def read_unicode_data(path):
    """Yields (code point, fields) for every assigned code point, expanding First/Last ranges."""
    pending_first = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            cp = int(fields[0], 16)
            name = fields[1]
            if name.endswith(", First>"):
                pending_first = cp
                continue
            if name.endswith(", Last>"):
                for c in range(pending_first, cp + 1):
                    yield c, fields
                pending_first = None
                continue
            yield cp, fields


# ----------------------------------------------------------------------------------------------- mapping


def mapping_rows():
    if idna.uts46data.__version__ != EXPECTED_UTS46_VERSION:
        fail(f"idna.uts46data is {idna.uts46data.__version__}, expected {EXPECTED_UTS46_VERSION}; "
             "review the version notes in this script before updating")
    rows = idna.uts46data.uts46data
    for index, row in enumerate(rows):
        first = row[0]
        last = rows[index + 1][0] - 1 if index + 1 < len(rows) else MAX_CODE_POINT
        status = row[1]
        mapping = row[2] if len(row) > 2 else None
        if status == "V" or status == "D":
            yield first, last, "valid", None
        elif status == "I":
            yield first, last, "ignored", None
        elif status == "X":
            yield first, last, "disallowed", None
        elif status == "M":
            yield first, last, "mapped", mapping
        elif status == "3":
            if mapping is None:
                yield first, last, "valid", None
            else:
                yield first, last, "mapped", mapping
        else:
            fail(f"unknown status {status!r} at U+{first:04X}")


def expand_mapping():
    """Per code point: (status, mapping or None)."""
    table = [None] * (MAX_CODE_POINT + 1)
    for first, last, status, mapping in mapping_rows():
        entry = (status, mapping)
        for cp in range(first, last + 1):
            table[cp] = entry
    return table


def run_length(table, start, matches):
    end = start
    while end + 1 < len(table) and matches(end + 1):
        end += 1
    return end - start + 1


def build_mapping_ranges():
    """Greedy run-length encoding into [(first, kind, payload)]. A range ends where the next begins. Kinds:
    valid, ignored, disallowed (no payload); mapped_to_sequence (every code point maps to the payload string);
    mapped_by_offset (first + k maps to payload + k); mapped_alternating (first + 2k maps to first + 2k + 1,
    first + 2k + 1 is valid: the upper/lower case pairs of many scripts)."""
    table = expand_mapping()
    ranges = []
    cp = 0
    while cp <= MAX_CODE_POINT:
        status, mapping = table[cp]
        if status != "mapped":
            length = run_length(table, cp, lambda c: table[c] == (status, None))
            ranges.append((cp, status, None))
            cp += length
            continue
        candidates = [(run_length(table, cp, lambda c: table[c] == ("mapped", mapping)), "mapped_to_sequence",
                       mapping)]
        if len(mapping) == 1:
            base = cp

            def offset_matches(c):
                return table[c][0] == "mapped" and table[c][1] == chr(ord(mapping) + c - base)

            def alternating_matches(c):
                if (c - base) % 2 == 0:
                    return table[c] == ("mapped", chr(c + 1))
                return table[c] == ("valid", None)

            candidates.append((run_length(table, cp, offset_matches), "mapped_by_offset", ord(mapping)))
            if ord(mapping) == cp + 1:
                length = run_length(table, cp, alternating_matches)
                candidates.append((length - length % 2, "mapped_alternating", None))
        length, kind, payload = max(candidates, key=lambda c: c[0])
        ranges.append((cp, kind, payload))
        cp += length
    return ranges


def emit_mapping(out_dir):
    ranges = build_mapping_ranges()
    pool = []
    pool_index = {}
    firsts, values = [], []
    for first, kind, payload in ranges:
        if kind == "mapped_to_sequence":
            if payload not in pool_index:
                pool_index[payload] = len(pool)
                pool.extend(ord(c) for c in payload)
            offset, length = pool_index[payload], len(payload)
            if length >= 1 << SEQUENCE_LENGTH_BITS:
                fail(f"mapping of U+{first:04X} is too long")
            payload_bits = offset << SEQUENCE_LENGTH_BITS | length
        elif kind == "mapped_by_offset":
            payload_bits = payload
        else:
            payload_bits = 0
        if payload_bits >= 1 << MAPPING_KIND_SHIFT:
            fail("mapping payload overflows its bits")
        firsts.append(first)
        values.append(MAPPING_KINDS[kind] << MAPPING_KIND_SHIFT | payload_bits)

    lines = [header_comment(f"UTS #46 IDNA mapping table {EXPECTED_UTS46_VERSION} (nontransitional)"),
             '#include "url/idna/unicode_data.hpp"', "", "namespace qv::url::idna::data {", "namespace {", ""]
    for name, value in MAPPING_KINDS.items():
        lines.append(f"static_assert(static_cast<std::uint32_t>(MappingKind::{name}) == {value});")
    lines.append(f"static_assert(kMappingKindShift == {MAPPING_KIND_SHIFT});")
    lines.append(f"static_assert(kSequenceLengthBits == {SEQUENCE_LENGTH_BITS});")
    lines.append("")
    lines += array("std::uint32_t", "kFirsts", firsts, hex_values=True)
    lines += array("std::uint32_t", "kValues", values, hex_values=True)
    lines += array("char32_t", "kSequences", pool, hex_values=True)
    lines += ["}  // namespace", "",
              "const std::span<const std::uint32_t> mapping_range_firsts{kFirsts};",
              "const std::span<const std::uint32_t> mapping_range_values{kValues};",
              "const std::span<const char32_t> mapping_sequences{kSequences};", "",
              "}  // namespace qv::url::idna::data", ""]
    write(out_dir, "idna_mapping_data.cpp", lines)
    return len(firsts), len(pool)


# -------------------------------------------------------------------------------------------- properties


def load_ucd(unicode_dir):
    data_path = os.path.join(unicode_dir, "UnicodeData.txt")
    exclusions_path = os.path.join(unicode_dir, "CompositionExclusions.txt")
    joining_path = os.path.join(unicode_dir, "extracted", "DerivedJoiningType.txt")
    for path in (exclusions_path, joining_path):
        version = read_ucd_version(path)
        if version != EXPECTED_UCD_VERSION:
            fail(f"{path} is version {version}, expected {EXPECTED_UCD_VERSION}")

    ccc, bidi, mark, decomposition = {}, {}, set(), {}
    for cp, fields in read_unicode_data(data_path):
        category, combining, bidi_class, decomp = fields[2], int(fields[3]), fields[4], fields[5]
        if combining:
            ccc[cp] = combining
        bidi[cp] = bidi_class if bidi_class in BIDI_CLASSES else "other"
        if category in ("Mn", "Mc", "Me"):
            mark.add(cp)
        if decomp and not decomp.startswith("<"):
            decomposition[cp] = [int(x, 16) for x in decomp.split()]

    exclusions = set()
    with open(exclusions_path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                first, last = parse_code_point_field(line)
                exclusions.update(range(first, last + 1))

    joining = {}
    with open(joining_path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            field, value = (part.strip() for part in line.split(";"))
            first, last = parse_code_point_field(field)
            for cp in range(first, last + 1):
                joining[cp] = value
    return ccc, bidi, mark, decomposition, exclusions, joining


def composition_pairs(ccc, decomposition, exclusions):
    """Primary composites: {(first, second): composite} without full composition exclusions."""
    pairs = {}
    for cp, parts in decomposition.items():
        singleton = len(parts) == 1
        non_starter = ccc.get(cp, 0) != 0 or ccc.get(parts[0], 0) != 0
        if singleton or non_starter or cp in exclusions:
            continue
        if len(parts) != 2:
            fail(f"canonical decomposition of U+{cp:04X} is not a pair")
        pairs[(parts[0], parts[1])] = cp
    return pairs


def nfc_quick_check_not_yes(ccc, decomposition, pairs):
    """Code points whose NFC_Quick_Check is No or Maybe (derived, not read from a derived file)."""
    composites = set(pairs.values())
    result = {cp for cp in decomposition if cp not in composites}  # full composition exclusions: No
    result.update(second for (_, second) in pairs)  # may combine with what precedes: Maybe
    result.update(range(0x1161, 0x1176))  # Hangul vowels (Maybe)
    result.update(range(0x11A8, 0x11C3))  # Hangul trailing consonants (Maybe)
    return result


def emit_properties(out_dir, ucd):
    ccc, bidi, mark, decomposition, exclusions, joining = ucd
    pairs = composition_pairs(ccc, decomposition, exclusions)
    nfc_check = nfc_quick_check_not_yes(ccc, decomposition, pairs)

    firsts, values = [], []
    previous = None
    for cp in range(MAX_CODE_POINT + 1):
        if cp not in bidi:
            continue  # unassigned: keep whatever range is open
        word = (ccc.get(cp, 0) << CCC_SHIFT | BIDI_CLASSES[bidi[cp]] << BIDI_SHIFT
                | JOINING_TYPES[joining.get(cp, "U")] << JOINING_SHIFT
                | (1 << MARK_BIT if cp in mark else 0) | (1 << NFC_CHECK_BIT if cp in nfc_check else 0))
        if word != previous:
            firsts.append(cp if firsts else 0)
            values.append(word)
            previous = word

    lines = [header_comment(f"Unicode {EXPECTED_UCD_VERSION} properties used by IDNA label checks and NFC"),
             '#include "url/idna/unicode_data.hpp"', "", "namespace qv::url::idna::data {", "namespace {", ""]
    for key, value in BIDI_CLASSES.items():
        lines.append(f"static_assert(static_cast<std::uint32_t>(BidiClass::{BIDI_ENUM_NAMES[key]}) == {value});")
    for key, value in JOINING_TYPES.items():
        lines.append(
            f"static_assert(static_cast<std::uint32_t>(JoiningType::{JOINING_ENUM_NAMES[key]}) == {value});")
    lines.append(f"static_assert(kBidiShift == {BIDI_SHIFT} && kJoiningShift == {JOINING_SHIFT});")
    lines.append(f"static_assert(kMarkBit == 1u << {MARK_BIT} && kNfcCheckBit == 1u << {NFC_CHECK_BIT});")
    lines.append("")
    lines += array("std::uint32_t", "kFirsts", firsts, hex_values=True)
    lines += array("std::uint32_t", "kValues", values, hex_values=True)
    lines += ["}  // namespace", "",
              "const std::span<const std::uint32_t> property_range_firsts{kFirsts};",
              "const std::span<const std::uint32_t> property_range_values{kValues};", "",
              "}  // namespace qv::url::idna::data", ""]
    write(out_dir, "idna_property_data.cpp", lines)
    return len(firsts), pairs


# ----------------------------------------------------------------------------------------- normalization


def full_decomposition(cp, decomposition):
    parts = decomposition.get(cp)
    if parts is None:
        return [cp]
    result = []
    for part in parts:
        result.extend(full_decomposition(part, decomposition))
    return result


def emit_normalization(out_dir, ucd, pairs):
    _, _, _, decomposition, _, _ = ucd
    keys, values, pool = [], [], []
    pool_index = {}
    for cp in sorted(decomposition):
        if HANGUL_S_BASE <= cp < HANGUL_S_BASE + HANGUL_S_COUNT:
            continue  # algorithmic
        full = tuple(full_decomposition(cp, decomposition))
        if len(full) > 7:
            fail(f"decomposition of U+{cp:04X} is too long")
        if full not in pool_index:
            pool_index[full] = len(pool)
            pool.extend(full)
        keys.append(cp)
        values.append(pool_index[full] << 3 | len(full))

    composition = sorted((first << 21 | second, composite) for (first, second), composite in pairs.items())

    lines = [header_comment(f"Unicode {EXPECTED_UCD_VERSION} canonical decompositions and primary composites"),
             '#include "url/idna/unicode_data.hpp"', "", "namespace qv::url::idna::data {", "namespace {", ""]
    lines += array("std::uint32_t", "kDecomposed", keys, hex_values=True)
    lines += array("std::uint32_t", "kDecompositionSlices", values, hex_values=True)
    lines += array("char32_t", "kDecompositionPool", pool, hex_values=True)
    lines += array("std::uint64_t", "kCompositionKeys", [k for k, _ in composition], hex_values=True)
    lines += array("char32_t", "kComposites", [c for _, c in composition], hex_values=True)
    lines += ["}  // namespace", "",
              "const std::span<const std::uint32_t> decomposed_code_points{kDecomposed};",
              "const std::span<const std::uint32_t> decomposition_slices{kDecompositionSlices};",
              "const std::span<const char32_t> decomposition_pool{kDecompositionPool};",
              "const std::span<const std::uint64_t> composition_keys{kCompositionKeys};",
              "const std::span<const char32_t> composites{kComposites};", "",
              "}  // namespace qv::url::idna::data", ""]
    write(out_dir, "idna_normalization_data.cpp", lines)
    return len(keys), len(composition)


# ------------------------------------------------------------------------------------------------ output


def header_comment(what):
    return f"// Generated by scripts/gen_idna_tables.py from Debian package data: {what}. Do not edit.\n"


def array(element_type, name, items, hex_values):
    per_line = 12
    lines = [f"constexpr {element_type} {name}[] = {{"]
    for start in range(0, len(items), per_line):
        chunk = items[start:start + per_line]
        lines.append("    " + ", ".join(f"0x{v:X}" if hex_values else str(v) for v in chunk) + ",")
    lines.append("};")
    lines.append("")
    return lines


def write(out_dir, file_name, lines):
    path = os.path.join(out_dir, file_name)
    text = "\n".join(lines)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--unicode-dir", default="/usr/share/unicode")
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("--stats", action="store_true", help="print table sizes")
    args = parser.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)

    mapping_ranges, mapping_pool = emit_mapping(args.out_dir)
    ucd = load_ucd(args.unicode_dir)
    property_ranges, pairs = emit_properties(args.out_dir, ucd)
    decompositions, compositions = emit_normalization(args.out_dir, ucd, pairs)
    if args.stats:
        print(f"mapping ranges {mapping_ranges}, mapping pool {mapping_pool} code points, "
              f"property ranges {property_ranges}, decompositions {decompositions}, "
              f"compositions {compositions}")


if __name__ == "__main__":
    main()
