#!/usr/bin/python3
"""What the shipped executable carries for Windows, read from Linux with Debian's python3-pefile:
the version block, the icon group, the manifest, the bundle-type marker section and the subsystem."""

import argparse
import struct
import sys
import unittest
import xml.etree.ElementTree as ET

import pefile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
LANGUAGE_EN_US = 1033


class Config:
    program = None
    icon = None


def load():
    return pefile.PE(Config.program)


def resources(pe, type_id):
    """{(name id, language): data} for one resource type."""
    found = {}
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if type_entry.id != type_id:
            continue
        for name_entry in type_entry.directory.entries:
            for language_entry in name_entry.directory.entries:
                data = language_entry.data.struct
                found[(name_entry.id, language_entry.id)] = pe.get_data(data.OffsetToData, data.Size)
    return found


class VersionBlock(unittest.TestCase):
    def setUp(self):
        self.pe = load()

    def test_fixed_part(self):
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        self.assertEqual(fixed.Signature, 0xFEEF04BD)
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS), (0x00010000, 0x00010000), "file version 1.0.1.0")
        self.assertEqual((fixed.ProductVersionMS, fixed.ProductVersionLS), (0x00010000, 0x00010000),
                         "product version 1.0.1.0")
        self.assertEqual(fixed.FileFlagsMask, 0x3F)
        self.assertEqual(fixed.FileFlags, 0)
        self.assertEqual(fixed.FileOS, 0x40004)
        self.assertEqual(fixed.FileType, 1)
        self.assertEqual(fixed.FileSubtype, 0)
        self.assertEqual((fixed.FileDateMS, fixed.FileDateLS), (0, 0))

    def test_one_string_table_with_exactly_the_five_keys(self):
        string_infos = [entry for file_info in self.pe.FileInfo for entry in file_info
                        if entry.Key == b"StringFileInfo"]
        self.assertEqual(len(string_infos), 1)
        tables = string_infos[0].StringTable
        self.assertEqual([t.LangID for t in tables], [b"000004b0"])
        self.assertEqual(tables[0].entries, {
            b"CompanyName": b"qorvelan",
            b"FileDescription": b"Qorvelan 2025",
            b"FileVersion": b"0.1.0",
            b"ProductName": b"Qorvelan 2025",
            b"ProductVersion": b"0.1.0",
        })

    def test_translation_is_neutral_language_unicode(self):
        var_infos = [entry for file_info in self.pe.FileInfo for entry in file_info if entry.Key == b"VarFileInfo"]
        self.assertEqual(len(var_infos), 1)
        translations = [var.entry for var in var_infos[0].Var]
        self.assertEqual(translations, [{b"Translation": "0x0000 0x04b0"}])

    def test_resource_language(self):
        self.assertEqual(list(resources(self.pe, RT_VERSION)), [(1, LANGUAGE_EN_US)])


class IconGroup(unittest.TestCase):
    def test_group_32512_holds_the_artworks_six_sizes_in_order(self):
        pe = load()
        groups = resources(pe, RT_GROUP_ICON)
        self.assertEqual(list(groups), [(32512, LANGUAGE_EN_US)])
        group = groups[(32512, LANGUAGE_EN_US)]
        reserved, kind, count = struct.unpack_from("<HHH", group)
        self.assertEqual((reserved, kind, count), (0, 1, 6))
        icons = {name: data for (name, _), data in resources(pe, RT_ICON).items()}
        with open(Config.icon, "rb") as ico:
            artwork = ico.read()

        sizes = []
        for i in range(count):
            width, height, _, _, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            sizes.append(width or 256)
            self.assertEqual(width, height)
            self.assertEqual(bits, 32, f"image {i}")
            self.assertEqual(len(icons[icon_id]), size)
            # The image is the artwork's, byte for byte.
            _, _, _, _, _, _, ico_size, ico_offset = struct.unpack_from("<BBBBHHII", artwork, 6 + 16 * i)
            self.assertEqual(icons[icon_id], artwork[ico_offset:ico_offset + ico_size], f"image {i}")
        self.assertEqual(sizes, [32, 16, 24, 48, 64, 256])


class Manifest(unittest.TestCase):
    def test_only_the_common_controls_v6_dependency(self):
        manifests = resources(load(), RT_MANIFEST)
        self.assertEqual(list(manifests), [(1, LANGUAGE_EN_US)])
        root = ET.fromstring(manifests[(1, LANGUAGE_EN_US)])
        ns = {"asm": "urn:schemas-microsoft-com:asm.v1"}
        self.assertEqual(root.tag, "{urn:schemas-microsoft-com:asm.v1}assembly")
        # Nothing but one dependency: no execution level, no DPI awareness, no compatibility section.
        self.assertEqual([child.tag for child in root], ["{urn:schemas-microsoft-com:asm.v1}dependency"])
        identities = root.findall("asm:dependency/asm:dependentAssembly/asm:assemblyIdentity", ns)
        self.assertEqual(len(identities), 1)
        self.assertEqual(identities[0].attrib, {
            "type": "win32",
            "name": "Microsoft.Windows.Common-Controls",
            "version": "6.0.0.0",
            "processorArchitecture": "*",
            "publicKeyToken": "6595b64144ccf1df",
            "language": "*",
        })


class Executable(unittest.TestCase):
    def test_bundle_marker_section_references_msi(self):
        pe = load()
        sections = [s for s in pe.sections if s.Name.rstrip(b"\0") == b".qvbundl"]
        self.assertEqual(len(sections), 1, [s.Name for s in pe.sections])
        data = sections[0].get_data()[:16]
        self.assertGreaterEqual(sections[0].Misc_VirtualSize, 16)
        address, length = struct.unpack("<QQ", data)
        self.assertEqual(length, 3)
        code = pe.get_data(address - pe.OPTIONAL_HEADER.ImageBase, length)
        self.assertEqual(code, b"MSI")

    def test_gui_subsystem_for_x86_64(self):
        pe = load()
        self.assertEqual(pe.FILE_HEADER.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"])
        self.assertEqual(pe.OPTIONAL_HEADER.Subsystem, pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"])
        self.assertEqual(pe.OPTIONAL_HEADER.SizeOfStackReserve, 1024 * 1024, "the main thread's 1 MiB default")

    def test_no_web_view_sdk_loader_is_imported(self):
        # The runtime is found at run time; a missing runtime must not stop the program from starting.
        pe = load()
        imported = {entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT}
        self.assertNotIn("webview2loader.dll", imported)
        self.assertNotIn("shcore.dll", imported)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--icon", required=True)
    args, rest = parser.parse_known_args()
    Config.program, Config.icon = args.program, args.icon
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
