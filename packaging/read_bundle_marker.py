#!/usr/bin/python3
"""read_bundle_marker.py EXECUTABLE: prints the bundle-type code the executable carries.

The marker section holds an 8-byte address and an 8-byte length of the code. In a position-independent
ELF file the address is filled in by a relative relocation, so it is read from there; in a PE file it is
the preferred virtual address.
"""
import struct
import sys

ELF_SECTION = ".qorvelan_bundle"
PE_SECTION = ".qvbundl"
R_X86_64_RELATIVE = 8


def elf_sections(data):
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
    headers = [struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * shentsize) for i in range(shnum)]
    names_offset = headers[shstrndx][4]

    def name(h):
        start = names_offset + h[0]
        return data[start:data.index(b"\0", start)].decode()

    return {name(h): h for h in headers}


def elf_marker(data):
    sections = elf_sections(data)
    if ELF_SECTION not in sections:
        sys.exit(f"no {ELF_SECTION} section")
    _, _, _, addr, offset, size, *_ = sections[ELF_SECTION]
    if size != 16:
        sys.exit(f"{ELF_SECTION} holds {size} bytes, not 16")
    pointer, length = struct.unpack_from("<QQ", data, offset)
    if pointer == 0 and ".rela.dyn" in sections:
        _, _, _, _, rela_offset, rela_size, _, _, _, entsize = sections[".rela.dyn"]
        for at in range(rela_offset, rela_offset + rela_size, entsize):
            r_offset, r_info, r_addend = struct.unpack_from("<QQq", data, at)
            if r_offset == addr and (r_info & 0xFFFFFFFF) == R_X86_64_RELATIVE:
                pointer = r_addend
    for _, sh_type, _, s_addr, s_offset, s_size, *_ in sections.values():
        if sh_type != 8 and s_addr <= pointer and pointer + length <= s_addr + s_size:  # 8: no file bytes
            return data[s_offset + pointer - s_addr:s_offset + pointer - s_addr + length]
    sys.exit(f"marker address {pointer:#x} lies in no section")


def pe_marker(path):
    import pefile
    pe = pefile.PE(path, fast_load=True)
    for section in pe.sections:
        if section.Name.rstrip(b"\0").decode() == PE_SECTION:
            pointer, length = struct.unpack_from("<QQ", section.get_data(), 0)
            return pe.get_data(pointer - pe.OPTIONAL_HEADER.ImageBase, length)
    sys.exit(f"no {PE_SECTION} section")


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] == b"\x7fELF":
        code = elf_marker(data)
    elif data[:2] == b"MZ":
        code = pe_marker(path)
    else:
        sys.exit("neither ELF nor PE")
    print(code.decode("ascii"))


if __name__ == "__main__":
    main()
