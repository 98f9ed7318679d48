#!/usr/bin/python3
"""The engine's HTTP cache is part of the profile: on a slow link the next start paints from it. What a
page's site keeps long-lived (versioned style sheets and pictures) is written to the profile's cache
folder ($XDG_CACHE_HOME/uz.qorvelan.desktop) and used on the next start without asking again, also after
a logout has cleared the runtime folder; without that folder the next start asks for it again.

The engine writes its cache a second after a load (so as not to slow the load down), and what it has
not written when the program ends is lost; each start here is closed once the records are there."""

import shutil

import harness
from harness import E2ETestCase, wait_until

KEPT = ("/kesh/kesh.css", "/kesh/belgi.svg")
PROFILE_CACHE = ("cache", "uz.qorvelan.desktop")


def recorded(folder, paths):
    """Whether files under `folder` name every one of `paths` (the engine's records carry their address)."""
    if not folder.is_dir():
        return False
    missing = {path.encode() for path in paths}
    for file in folder.rglob("*"):
        if file.is_file():
            data = file.read_bytes()
            missing = {path for path in missing if path not in data}
            if not missing:
                return True
    return False


class HttpCache(E2ETestCase):
    def start_on_page(self, home=None):
        """A start showing /kesh: (the program, the page's load report, the paths it asked the site for)."""
        self.site.reset()
        self.site.open_next("/kesh")
        program = self.start_program(home=home)
        window = program.wait_for_viewable_window(30)
        report = self.site.wait_for_page_load("/kesh", 30)
        asked = {r["path"] for r in self.site.requests() if r["method"] == "GET"}
        # Styled by the style sheet, the picture at its own size: both were there, from the site or kept.
        self.assertEqual(report["boxes"]["sarlavha"]["w"], 321, report)
        self.assertEqual((report["boxes"]["belgi"]["w"], report["boxes"]["belgi"]["h"]), (40, 30), report)
        cache = program.home.joinpath(*PROFILE_CACHE)
        wait_until(lambda: recorded(cache, KEPT), 30, f"records of {', '.join(KEPT)} in {cache}", interval=0.25)
        window.close()
        self.assertEqual(program.wait_for_exit(30), 0, program.stderr())
        wait_until(lambda: not program.process_group_alive(), 20, "the engine's processes to end")
        return program, asked

    @harness.timeout(150)
    def test_kept_assets_are_used_on_the_next_start_and_live_in_the_profile_cache(self):
        first, asked = self.start_on_page()
        self.assertTrue(set(KEPT) <= asked, asked)

        # A logout clears the runtime folder; the next start finds its cache all the same.
        run_dir = first.home / "run"
        shutil.rmtree(run_dir)
        run_dir.mkdir(mode=0o700)
        _, asked = self.start_on_page(home=first.home)
        self.assertIn("/", asked, "the document (no-store) is asked for again")
        self.assertFalse(set(KEPT) & asked, f"kept assets were asked for again: {sorted(asked)}")

        # The kept copies are those in the profile's cache folder: without it they are asked for again.
        shutil.rmtree(first.home.joinpath(*PROFILE_CACHE))
        _, asked = self.start_on_page(home=first.home)
        self.assertTrue(set(KEPT) <= asked, asked)


if __name__ == "__main__":
    harness.main()
