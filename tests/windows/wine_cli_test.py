#!/usr/bin/env python3
"""velvane-convert.exe under Wine, driven from Linux: its pages against the
Linux build's, byte for byte, a message on a console, and Ctrl-C. Runs on Linux itself, never under
the emulator.

Usage: wine_cli_test.py WINE_RUN EXE GENERATOR_EXE LINUX_CONVERT SOURCE_DIR WORK_DIR
"""
import fcntl
import filecmp
import glob
import os
import pty
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

WINE_RUN, EXE, GENERATOR, LINUX_CONVERT, SOURCE_DIR, WORK_DIR = sys.argv[1:7]
del sys.argv[1:7]


def wine(*args, **kwargs):
    run = subprocess.run([WINE_RUN, *args], capture_output=True, timeout=300, **kwargs)
    # Wine may end a crashed program with 0: its report tells.
    if b"wine: Unhandled " in run.stderr:
        raise AssertionError(f"{os.path.basename(args[0])} crashed:\n{run.stderr.decode('utf-8', 'replace')}")
    return run


class Folder(unittest.TestCase):
    def setUp(self):
        os.makedirs(WORK_DIR, exist_ok=True)
        self.dir = tempfile.mkdtemp(prefix="wine-cli-", dir=WORK_DIR)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class SamePages(Folder):
    """The Windows program writes the Linux build's bytes."""

    def check(self, hotlist):
        linux_page = os.path.join(self.dir, "linux.html")
        windows_page = os.path.join(self.dir, "windows.html")
        linux = subprocess.run([LINUX_CONVERT, hotlist, linux_page], capture_output=True)
        self.assertEqual(linux.returncode, 0, linux.stderr)
        windows = wine(EXE, hotlist, windows_page)
        self.assertEqual(windows.returncode, 0, windows.stderr)
        self.assertTrue(filecmp.cmp(linux_page, windows_page, shallow=False), hotlist)

    def test_examples(self):
        seeds = sorted(glob.glob(os.path.join(SOURCE_DIR, "tests/fuzz/corpus/*")))
        for hotlist in [os.path.join(SOURCE_DIR, "examples/sample.hotlist"), *seeds]:
            with self.subTest(hotlist=os.path.basename(hotlist)):
                self.check(hotlist)

    def test_generated_50_mb(self):
        hotlist = os.path.join(self.dir, "generated.hotlist")
        made = wine(GENERATOR, hotlist, "50")
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertGreaterEqual(os.path.getsize(hotlist), 50 << 20)
        self.check(hotlist)


# Link names in each language, and the encodings (Python's codecs, not the
# converter's own tables) that old hotlists in it were written in.
LANGUAGES = [
    (["新聞 天気 検索", "ニュースと天気予報", "東京の地図", "日本語の辞書", "料理のレシピ"], ["shift_jis", "euc_jp"]),
    (["新闻 天气 搜索", "中国的地图", "在线购物", "音乐和电影", "学习中文"], ["gbk"]),
    (["新聞 天氣 搜尋", "台灣的地圖", "線上購物", "音樂和電影", "學習中文"], ["big5"]),
    (["뉴스 날씨 검색", "한국의 지도", "온라인 쇼핑", "음악과 영화", "한국어 공부"], ["euc_kr"]),
    (["Новости и погода", "Карта города", "Интернет магазин", "Музыка и кино", "Наш сайт"], ["cp1251"]),
    (["Ειδήσεις και καιρός", "Χάρτης της πόλης", "Μουσική και ταινίες", "Αθλητικά νέα", "Η ιστοσελίδα μας"], ["cp1253"]),
    (["Café et crème brûlée", "Grüße aus München", "Señor Niño", "Smörgåsbord", "Théâtre à Paris"], ["cp1252"]),
    (["新聞 & Новости", "Café <b>", "뉴스 🔖"], ["utf-16"]),
]


class Encodings(Folder):
    """A hotlist in its own encoding gives, with no option, the page of the
    same hotlist in UTF-8, with every name right."""

    def test_each_language_in_each_of_its_encodings(self):
        for names, codecs in LANGUAGES:
            text = "".join(f"#URL\n\tNAME={names[i % len(names)]} {i}\n\tURL=https://example.com/{i}\n\n"
                           for i in range(60))
            utf8 = os.path.join(self.dir, "utf8.hotlist")
            with open(utf8, "wb") as f:
                f.write(text.encode("utf-8"))
            expected = os.path.join(self.dir, "expected.html")
            subprocess.run([LINUX_CONVERT, utf8, expected], check=True)
            with open(expected, "rb") as f:
                page = f.read()
            for i, name in enumerate(names):
                escaped = name.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")
                self.assertIn(f">{escaped} {i}<".encode("utf-8"), page)
            for codec in codecs:
                with self.subTest(codec=codec):
                    hotlist = os.path.join(self.dir, codec + ".hotlist")
                    with open(hotlist, "wb") as f:
                        f.write(text.encode(codec))
                    windows_page = os.path.join(self.dir, codec + ".html")
                    windows = wine(EXE, hotlist, windows_page)
                    self.assertEqual(windows.returncode, 0, windows.stderr)
                    with open(windows_page, "rb") as f:
                        self.assertEqual(f.read(), page)


class Console(Folder):
    """A message that names a file in Cyrillic reads right on a console:
    Wine gives the program a console when its streams are a terminal."""

    def test_message_on_a_console(self):
        master, slave = pty.openpty()
        process = subprocess.Popen([WINE_RUN, EXE, "Нет.adr", "out.html"], cwd=self.dir, stdin=slave,
                                   stdout=slave, stderr=slave, env={**os.environ, "LANG": "C.UTF-8"})
        os.close(slave)
        shown = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the terminal's other end was closed
                break
            if not chunk:
                break
            shown += chunk
        os.close(master)
        self.assertEqual(process.wait(timeout=60), 1)
        text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown).decode("utf-8").replace("\r", "")
        self.assertIn("velvane-convert: Нет.adr: Can not open input file: ", text)
        self.assertEqual(os.listdir(self.dir), [])


def unread(pipe):
    """The bytes written into pipe that its reader has not taken yet."""
    return struct.unpack("i", fcntl.ioctl(pipe.fileno(), termios.FIONREAD, b"\0\0\0\0"))[0]


class Interrupt(Folder):
    """Ctrl-C, as Wine delivers it (SIGINT becomes CTRL_C_EVENT on a new
    thread), removes the temporary file and leaves the output as it was."""

    def test_ctrl_c_leaves_the_output(self):
        output = os.path.join(self.dir, "out.html")
        with open(output, "wb") as f:
            f.write(b"old page")
        process = subprocess.Popen([WINE_RUN, EXE, "-", output], stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            # Enough to be converted and written out, then the input waits.
            process.stdin.write(b"#URL\r\n\tNAME=n\r\n\tURL=u\r\n" * 200000)
            process.stdin.flush()
            # Until the converter has taken every byte from the pipe and
            # its temporary file is there: it then waits for more input.
            deadline = time.monotonic() + 60
            temporary = []
            while (not temporary or unread(process.stdin)) and time.monotonic() < deadline:
                temporary = glob.glob(os.path.join(self.dir, ".velvane-*"))
                time.sleep(0.05)
            self.assertTrue(temporary, "no temporary file appeared")
            self.assertEqual(unread(process.stdin), 0, "the converter stopped reading its input")
            process.send_signal(signal.SIGINT)
            status = process.wait(timeout=60)
        finally:
            process.stdin.close()
            if process.poll() is None:
                process.kill()
                process.wait()
        # STATUS_CONTROL_C_EXIT, as Windows ends a process on Ctrl-C; Wine
        # gives Unix only its low byte. (Checked first: another status means
        # the handler that removes the temporary file never ran.)
        with process.stderr:
            self.assertEqual(status, 0xC000013A & 0xFF, process.stderr.read())
        with open(output, "rb") as f:
            self.assertEqual(f.read(), b"old page")
        # The handler deletes the temporary file while it is still open; it
        # goes when Wine's server closes the ended process's handles, which
        # can come a moment after the process has ended.
        deadline = time.monotonic() + 10
        while len(os.listdir(self.dir)) > 1 and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(sorted(os.listdir(self.dir)), ["out.html"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
