#!/usr/bin/env python3
"""The manual pages render without a warning, and velvane-convert(1) lists
the options and exit statuses that velvane-convert --help lists.

Usage: manpage_test.py VELVANE_CONVERT MAN_DIR
"""
import os
import re
import subprocess
import sys


def render(page):
    """The page as man shows it, failing on any warning from the formatter."""
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MAN_KEEP_FORMATTING="")
    run = subprocess.run(["man", "--warnings", "--nh", "--nj", "-E", "UTF-8", "-l", page],
                         capture_output=True, text=True, env=env, check=False)
    if run.returncode != 0 or run.stderr:
        sys.exit(f"{page}: man failed ({run.returncode}):\n{run.stderr}")
    return run.stdout


def section(text, title):
    """The lines of one section of a rendered page, without their indent."""
    match = re.search(rf"^{title}\n(.*?)(?=^\S|\Z)", text, re.M | re.S)
    if not match:
        sys.exit(f"no section {title}")
    return " ".join(match.group(1).split())


def help_lines(program):
    run = subprocess.run([program, "--help"], capture_output=True, text=True, check=True)
    return run.stdout.splitlines()


def main():
    program, man_dir = sys.argv[1], sys.argv[2]
    pages = sorted(p for p in os.listdir(man_dir) if p.endswith(".1"))
    if "velvane-convert.1" not in pages:
        sys.exit(f"no velvane-convert.1 in {man_dir}")
    rendered = {page: render(os.path.join(man_dir, page)) for page in pages}

    page = rendered["velvane-convert.1"]
    lines = help_lines(program)
    problems = []
    usage = re.match(r"Usage: (velvane-convert .*)", lines[0])
    if not usage or usage.group(1) not in section(page, "SYNOPSIS"):
        problems.append(f"the synopsis lacks the usage line {lines[0]!r}")
    options = section(page, "OPTIONS")
    statuses = section(page, "EXIT STATUS")
    in_statuses = False
    for line in lines:
        if line == "Exit status:":
            in_statuses = True
        option = re.match(r"  (--\S*)\s+(.*)", line)
        if option and not in_statuses and option.group(1) + " " not in options + " ":
            problems.append(f"OPTIONS lacks {option.group(1)}")
        status = re.match(r"  (\d)\s+(.*)", line)
        if status and in_statuses:
            code, meaning = status.groups()
            if f"{code} {meaning[0].upper()}{meaning[1:]}." not in statuses:
                problems.append(f"EXIT STATUS does not say '{code} {meaning}'")
    if not in_statuses:
        problems.append("--help lists no exit statuses")
    for problem in problems:
        print(f"velvane-convert.1: {problem}", file=sys.stderr)
    if problems:
        sys.exit(1)
    print(f"{len(pages)} pages render cleanly; velvane-convert.1 agrees with --help")


if __name__ == "__main__":
    main()
