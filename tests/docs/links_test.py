#!/usr/bin/env python3
"""The documents' links: every relative link between the README,
CONTRIBUTING.md and docs/ names a file that is there, and every anchor a
heading of that file, as a Git host makes the heading's anchor. Every
document in docs/ is reached from the README, so none is lost.

Usage: links_test.py SOURCE_DIR"""
import pathlib
import re
import sys
import unittest

SOURCE = pathlib.Path(sys.argv.pop(1)).resolve() if len(sys.argv) > 1 else None

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
CODE_SPAN = re.compile(r"`[^`]*`")


def documents():
    return [SOURCE / "README.md", SOURCE / "CONTRIBUTING.md", *sorted((SOURCE / "docs").glob("*.md"))]


def prose_lines(text):
    """The lines outside fenced and indented code, with code spans cut out."""
    fenced = False
    for line in text.splitlines():
        if line.startswith("```"):
            fenced = not fenced
            continue
        if fenced or line.startswith("    ") and not line.lstrip().startswith(("-", "|")):
            continue
        yield CODE_SPAN.sub("", line)


def links(path):
    for line in prose_lines(path.read_text(encoding="utf-8")):
        yield from LINK.findall(line)


def slug(heading):
    """A heading's anchor as GitHub and GitLab make it."""
    text = CODE_SPAN.sub(lambda span: span.group(0)[1:-1], heading).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    seen = {}
    found = set()
    for line in prose_lines(path.read_text(encoding="utf-8")):
        match = HEADING.match(line)
        if not match:
            continue
        base = slug(match.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    return found


def relative(target):
    return not re.match(r"^[a-z][a-z0-9+.-]*:", target)


class Links(unittest.TestCase):
    def test_every_relative_link_resolves(self):
        broken = []
        for document in documents():
            for target in filter(relative, links(document)):
                path, _, anchor = target.partition("#")
                file = (document.parent / path).resolve() if path else document
                if not file.exists():
                    broken.append(f"{document.relative_to(SOURCE)}: {target}: no such file")
                elif anchor and file.suffix == ".md" and anchor not in anchors(file):
                    broken.append(f"{document.relative_to(SOURCE)}: {target}: no such heading")
        self.assertEqual(broken, [])

    def test_every_document_is_reached_from_the_readme(self):
        reached = set()
        waiting = [SOURCE / "README.md"]
        while waiting:
            document = waiting.pop()
            if document in reached:
                continue
            reached.add(document)
            for target in filter(relative, links(document)):
                file = (document.parent / target.partition("#")[0]).resolve()
                if file.suffix == ".md" and file.exists():
                    waiting.append(file)
        lost = [str(d.relative_to(SOURCE)) for d in documents() if d not in reached]
        self.assertEqual(lost, [])

    def test_the_checker_sees_a_broken_link(self):
        # The checks above pass on nothing at all if no link is read.
        self.assertIn("docs/install.md", list(links(SOURCE / "README.md")))
        self.assertIn("checking-a-fresh-machine", anchors(SOURCE / "CONTRIBUTING.md"))
        self.assertEqual(slug("The window's start-up"), "the-windows-start-up")


if __name__ == "__main__":
    unittest.main()
