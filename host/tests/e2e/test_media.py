#!/usr/bin/python3
"""Video and audio in a service page: clips made with GStreamer when the test runs play in the real
program (H.264 + AAC in MP4, VP8 + Opus in WebM, MP3), so a missing decoder fails here."""

import json
import shutil
import subprocess
import urllib.parse

import harness
from harness import E2ETestCase, wait_until

VIDEO = "video/x-raw,width=320,height=240,framerate=30/1"
# (file name, content type, canPlayType() question, gst-launch pipeline writing to {out})
CLIPS = [
    ("klip.mp4", "video/mp4", 'video/mp4; codecs="avc1.42E01E, mp4a.40.2"',
     f"videotestsrc num-buffers=90 ! {VIDEO} ! x264enc ! video/x-h264,profile=baseline ! mp4mux name=m "
     "! filesink location={out} audiotestsrc num-buffers=130 ! audioconvert ! voaacenc ! m."),
    ("klip.webm", "video/webm", 'video/webm; codecs="vp8, opus"',
     f"videotestsrc num-buffers=90 ! {VIDEO} ! vp8enc ! webmmux name=m "
     "! filesink location={out} audiotestsrc num-buffers=130 ! audioconvert ! opusenc ! m."),
    ("ovoz.mp3", "audio/mpeg", "audio/mpeg",
     "audiotestsrc num-buffers=130 ! audioconvert ! lamemp3enc ! filesink location={out}"),
]


def make_clip(pipeline, out):
    gst = shutil.which("gst-launch-1.0")
    if gst is None:
        raise AssertionError("gst-launch-1.0 is missing (scripts/install-deps.sh installs it)")
    result = subprocess.run([gst, "-q", *pipeline.format(out=out).split()], capture_output=True, text=True,
                            timeout=120)
    if result.returncode != 0 or not out.exists():
        raise AssertionError(f"could not encode {out.name}: {result.stderr}")
    return out.read_bytes()


class Media(E2ETestCase):
    timeout = 120

    def video_reports(self):
        return [json.loads(e["body"]) for e in self.site.requests() if e["path"].startswith("/__e2e/video")]

    def test_common_formats_play(self):
        clips = [(name, kind, question, make_clip(pipeline, self.run_dir / name))
                 for name, kind, question, pipeline in CLIPS]
        for name, kind, question, data in clips:
            with self.subTest(clip=name):
                self.site.reset()
                source = self.site.put_file(name, data, kind)
                page = "/video?" + urllib.parse.urlencode({"klip": source, "tur": question})
                self.site.open_next(page)
                program = self.start_program()
                program.wait_for_viewable_window(30)
                report = wait_until(lambda: next(iter(self.video_reports()), None), 40, f"a report on {name}",
                                    interval=0.25)
                self.assertEqual(report["state"], "playing", report)
                self.assertGreater(report["currentTime"], 0.5, report)
                self.assertIn(report["canPlayType"], ("probably", "maybe"), report)
                if kind.startswith("video/"):
                    self.assertEqual((report["width"], report["height"]), (320, 240), report)
                program.stop()


if __name__ == "__main__":
    harness.main()
