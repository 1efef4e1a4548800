#!/usr/bin/env python3
"""Proves that real browsers read our pages as the hotlist's own tree.

    browser_import_test.py CONVERTER firefox   import every case into Firefox ESR
    browser_import_test.py CONVERTER chromium  load the generated page in Chromium

Each case is a hotlist written here. CONVERTER (velvane-convert) turns it into
a page, a browser reads the page, and the tree the browser ends up with is
compared with the tree read straight from the hotlist: every folder and link
with its name, URL, order and nesting. Everything the browsers write goes to a
fresh temporary folder, which is removed unless a case failed.
"""

import contextlib
import difflib
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
from html.parser import HTMLParser
from pathlib import Path
from urllib.parse import quote, urlsplit

# Bounds on every wait, far above what a healthy run needs.
FIREFOX_IMPORT_TIMEOUT = 90.0
PROCESS_EXIT_TIMEOUT = 15.0
CHROMIUM_TIMEOUT = 90.0

DIFF_LINES = 60

# ---------------------------------------------------------------------------
# Hotlists

CASES = {
    "nested folders": """\
Bookmarks kept since 2004
Copied from the old laptop

#FOLDER
\tID=1
\tNAME=Work
\tCREATED=1700000000

#URL
\tID=2
\tNAME=Tracker
\tURL=https://tracker.example.com/board

#FOLDER
\tNAME=Projects

#FOLDER
\tNAME=Archive

#URL
\tNAME=Old plan
\tURL=https://files.example.com/plan/2019

-

#URL
\tNAME=New plan
\tURL=https://files.example.com/plan/2024

-

#URL
\tNAME=Calendar
\tURL=https://calendar.example.com/week

-

#FOLDER
\tNAME=Home

#URL
\tNAME=Recipes
\tURL=https://food.example.org/recipes

-
""",
    "empty folder": """\
#FOLDER
\tNAME=Nothing yet
-
#FOLDER
\tNAME=Outer
#URL
\tNAME=Before
\tURL=https://example.com/before
#FOLDER
\tNAME=Inner and empty
-
#URL
\tNAME=After
\tURL=https://example.com/after
-
""",
    # Names carry every character the page escapes, and non-ASCII text; URLs
    # carry an ampersand between query fields, a bare host, an upper-case
    # host, non-ASCII text in the path, the query and the host, and a quote.
    "special characters": """\
#URL
\tNAME=Fish & Chips <fried> "to go"
\tURL=https://shop.example.com/order?item=fish&side=chips
#FOLDER
\tNAME=Café <Straße> & 日本語 "🙂"
#URL
\tNAME=a<b && c>d
\tURL=https://example.org
#URL
\tNAME=Ünïcödé ‘quotes’ — dash
\tURL=https://example.net/café/straße?q=über&lang=de
#URL
\tNAME=Compare "a" > "b"
\tURL=https://Example.COM/search?q=a<b>c&x=1
#URL
\tNAME=Quoted URL
\tURL=https://example.com/say?what="hi"&n=2
#URL
\tNAME=Bücher
\tURL=https://bücher.example/laden?id=7
-
""",
    "link before any folder": """\
#URL
\tNAME=First
\tURL=https://example.com/first
#URL
\tNAME=Second
\tURL=https://example.com/second
#FOLDER
\tNAME=Folder
#URL
\tNAME=Inside
\tURL=https://example.com/inside
-
#URL
\tNAME=Last
\tURL=https://example.com/last
""",
    # Folder ends in a row: the second closes the enclosing folder, so the
    # entries after it belong to the grandparent.
    "two folder ends in a row": """\
#FOLDER
\tNAME=A
#FOLDER
\tNAME=A.1
#FOLDER
\tNAME=A.1.1
#URL
\tNAME=deep
\tURL=https://example.com/deep
-
-
#URL
\tNAME=back in A
\tURL=https://example.com/a
#FOLDER
\tNAME=A.2
#URL
\tNAME=in A.2
\tURL=https://example.com/a2
-
-
#URL
\tNAME=top level
\tURL=https://example.com/top
""",
}

GENERATED_CASE = "generated"

NAME_EXTRAS = [
    "", "", "", " & co", " <b>", " \"quoted\"", " a > b", " café",
    " 日本語", " 🙂", " Ærø", " ½ & ¾",
]
PATH_EXTRAS = ["", "", "", "/straße", "/café", "/文書"]


def generated_hotlist(records=3000, seed=20240611, max_depth=8):
    """A hotlist of `records` records in random nesting, the same every run.

    It starts with a link, holds empty folders and runs of folder ends, puts
    the URL field before the name in some records, and ends with CR LF.
    """
    rng = random.Random(seed)
    lines = ["Bookmarks kept since 2004", "Generated for the import test", ""]
    depth = 0
    for i in range(records):
        if i == 0 or depth == max_depth or rng.random() < 0.75:
            name = f"Link {i}{rng.choice(NAME_EXTRAS)}"
            url = f"https://site{rng.randrange(40)}.example/p{i}{rng.choice(PATH_EXTRAS)}"
            if rng.random() < 0.5:
                url += f"?id={i}&page={rng.randrange(9)}"
            fields = [f"\tNAME={name}", f"\tURL={url}"]
            if rng.random() < 0.2:
                fields.reverse()
            lines += ["#URL", f"\tID={i}", *fields, ""]
        else:
            lines += ["#FOLDER", f"\tNAME=Folder {i}{rng.choice(NAME_EXTRAS)}", ""]
            depth += 1
            if rng.random() < 0.15:
                lines.append("-")
                depth -= 1
        while depth and rng.random() < 0.2:
            lines.append("-")
            depth -= 1
    lines += ["-"] * depth
    return "\r\n".join(lines) + "\r\n"


# Cases written to the hotlist in another encoding than UTF-8 (Python's own
# codecs), which the converter finds by itself; the names must arrive as the
# text above says them.
CODECS = {
    "Japanese names, in Shift_JIS": "shift_jis",
}
CASES["Japanese names, in Shift_JIS"] = "".join(
    f"#FOLDER\n\tNAME={folder}\n\n" + "".join(
        f"#URL\n\tNAME={name} {i}\n\tURL=https://example.jp/{i}\n\n" for i, name in enumerate(names)) + "-\n"
    for folder, names in [
        ("新聞 天気 検索", ["ニュースと天気予報", "東京の地図", "日本語の辞書", "料理のレシピ", "映画の感想"]),
        ("趣味", ["旅行のブログ", "音楽を聴く", "写真の共有", "買い物リスト", "新聞 天気 検索"]),
    ])


def all_cases():
    cases = dict(CASES)
    cases[GENERATED_CASE] = generated_hotlist()
    return cases


# ---------------------------------------------------------------------------
# The tree a hotlist describes
#
# A tree is a list of nodes: ("folder", name, children) or ("link", name, url).


def hotlist_tree(text):
    """Reads a hotlist's folders and links, as the format defines them.

    A record is written with the name and URL last read when its record ends;
    a line starting with "-" ends the innermost folder. The fixtures here are
    balanced, so an unmatched end is a mistake in the fixture.
    """
    top = []
    open_folders = [top]
    pending = None
    name = url = ""

    def flush():
        if pending == "folder":
            children = []
            open_folders[-1].append(("folder", name, children))
            open_folders.append(children)
        elif pending == "link":
            open_folders[-1].append(("link", name, url))

    for line in text.replace("\r", "").split("\n"):
        if line.startswith("#FOLDER") or line.startswith("#URL"):
            flush()
            pending = "folder" if line.startswith("#FOLDER") else "link"
        elif line[1:].startswith("NAME="):
            name = line[6:]
        elif line[1:].startswith("URL="):
            url = line[5:]
        elif line.startswith("-"):
            flush()
            pending = None
            if len(open_folders) == 1:
                raise ValueError("fixture ends a folder that is not open")
            open_folders.pop()
    flush()
    return top


def map_urls(tree, fn):
    return [
        (kind, name, map_urls(rest, fn)) if kind == "folder" else (kind, name, fn(rest))
        for kind, name, rest in tree
    ]


def count_nodes(tree):
    return sum(1 + (count_nodes(rest) if kind == "folder" else 0) for kind, _, rest in tree)


def render(tree, depth=0):
    """One line per node, indented by depth, for readable differences."""
    out = []
    for kind, name, rest in tree:
        if kind == "folder":
            out.append(f"{'  ' * depth}folder {name!r}")
            out += render(rest, depth + 1)
        else:
            out.append(f"{'  ' * depth}{kind} {name!r} {rest!r}")
    return out


def difference(expected, actual):
    """Empty when the trees match, else a unified diff of the two."""
    want, got = render(expected), render(actual)
    if want == got:
        return ""
    diff = list(difflib.unified_diff(want, got, "hotlist", "browser", lineterm="", n=2))
    if len(diff) > DIFF_LINES:
        diff = diff[:DIFF_LINES] + [f"... and {len(diff) - DIFF_LINES} more lines"]
    return "\n".join(diff)


# A stored URL as browsers keep it: scheme and host in lower case, non-ASCII
# host labels in punycode, an empty path as "/", and non-ASCII characters and
# those unsafe in the path or the query percent-encoded as UTF-8. Enough for
# the URLs these fixtures use: no ports, user names, dot segments or fragments.
PATH_UNSAFE = ' "<>`{}'
QUERY_UNSAFE = ' "<>\''


def _percent_encode(text, unsafe):
    return "".join(c if c.isascii() and c not in unsafe else quote(c, safe="") for c in text)


def browser_url(url):
    parts = urlsplit(url)
    host = parts.hostname.encode("idna").decode("ascii").lower()
    path = _percent_encode(parts.path or "/", PATH_UNSAFE)
    query = "?" + _percent_encode(parts.query, QUERY_UNSAFE) if parts.query else ""
    return f"{parts.scheme.lower()}://{host}{path}{query}"


# ---------------------------------------------------------------------------
# Running the browsers


def browser_env(home):
    """An environment that keeps a browser's files inside `home`."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "MOZ_", "DBUS_"))}
    tmp = home / "tmp"
    tmp.mkdir(parents=True, exist_ok=True)
    env.update(
        HOME=str(home),
        TMPDIR=str(tmp),
        XDG_CONFIG_HOME=str(home / ".config"),
        XDG_CACHE_HOME=str(home / ".cache"),
        XDG_DATA_HOME=str(home / ".local" / "share"),
        MOZ_CRASHREPORTER_DISABLE="1",
        MOZ_HEADLESS="1",
    )
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def end_process_group(proc):
    """Ends the process we started and everything it started, and reaps it."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout=PROCESS_EXIT_TIMEOUT)
            break
        except subprocess.TimeoutExpired:
            pass
    # Children may outlive the leader for a moment.
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


# Start-up with no first-run pages, no default-browser check, no updates,
# reports or studies, and every connection sent to a closed local port.
FIREFOX_PREFS = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.page": 0,
    "browser.startup.homepage": "about:blank",
    "browser.startup.homepage_override.mstone": "ignore",
    "startup.homepage_welcome_url": "about:blank",
    "startup.homepage_welcome_url.additional": "",
    "browser.aboutwelcome.enabled": False,
    "browser.newtabpage.enabled": False,
    "browser.sessionstore.resume_from_crash": False,
    "toolkit.startup.max_resumed_crashes": -1,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.auto": False,
    "app.update.enabled": False,
    "app.normandy.enabled": False,
    "app.shield.optoutstudies.enabled": False,
    "extensions.update.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.update.enabled": False,
    "browser.search.update": False,
    "browser.region.update.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.dns.disablePrefetch": True,
    "network.prefetch-next": False,
    "network.proxy.type": 1,
    "network.proxy.http": "127.0.0.1",
    "network.proxy.http_port": 9,
    "network.proxy.ssl": "127.0.0.1",
    "network.proxy.ssl_port": 9,
    "network.proxy.no_proxies_on": "",
    # The poll below reads the bookmarks while the browser runs.
    "storage.sqlite.exclusiveLock.enabled": False,
}

ROOT_GUIDS = ("root________", "menu________", "toolbar_____", "tags________",
              "unfiled_____", "mobile______")


def write_user_js(profile, page):
    prefs = dict(FIREFOX_PREFS)
    prefs["browser.bookmarks.file"] = str(page)
    prefs["browser.places.importBookmarksHTML"] = True
    with open(profile / "user.js", "w", encoding="utf-8") as f:
        for key, value in prefs.items():
            if isinstance(value, bool):
                text = "true" if value else "false"
            elif isinstance(value, int):
                text = str(value)
            else:
                text = '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'
            f.write(f'user_pref("{key}", {text});\n')


def count_bookmarks(uri):
    marks = ",".join("?" * len(ROOT_GUIDS))
    with contextlib.closing(sqlite3.connect(uri, uri=True, timeout=1)) as db:
        return db.execute(f"SELECT count(*) FROM moz_bookmarks WHERE guid NOT IN ({marks})",
                          ROOT_GUIDS).fetchone()[0]


def import_over(profile):
    """Firefox turns browser.places.importBookmarksHTML off once it has
    imported the page, whether the page held all it should or not, and
    writes that to prefs.js."""
    try:
        prefs = (profile / "prefs.js").read_text(encoding="utf-8", errors="replace")
    except FileNotFoundError:
        return False
    return 'user_pref("browser.places.importBookmarksHTML", false);' in prefs


def wait_for_import(proc, profile, expected_count):
    """Polls until the profile holds the expected number of bookmarks, or
    Firefox says that its import is over, so that a wrong page fails in
    seconds rather than at the time-out. The import is one transaction: a
    count seen is the whole of it."""
    places = profile / "places.sqlite"
    uri = places.resolve().as_uri() + "?mode=ro"
    deadline = time.monotonic() + FIREFOX_IMPORT_TIMEOUT
    count = -1
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            raise RuntimeError(f"firefox-esr exited with {proc.returncode} before the import")
        over = import_over(profile)
        if places.exists():
            try:
                count = count_bookmarks(uri)
            except sqlite3.Error:
                pass  # not created yet, or busy: try again
        if count >= expected_count or over:
            return
        time.sleep(0.2)
    raise RuntimeError(f"the import of the page, {expected_count} bookmarks: Firefox had not turned "
                       f"browser.places.importBookmarksHTML off, {max(count, 0)} bookmarks stored, "
                       f"after {FIREFOX_IMPORT_TIMEOUT:.0f} s")


def read_places_tree(places):
    """The bookmarks menu's tree, and anything found under the other roots."""
    with contextlib.closing(sqlite3.connect(places.resolve().as_uri() + "?mode=ro", uri=True)) as db:
        def children(parent_id):
            rows = db.execute(
                "SELECT b.id, b.type, b.title, p.url FROM moz_bookmarks b "
                "LEFT JOIN moz_places p ON p.id = b.fk WHERE b.parent = ? ORDER BY b.position",
                (parent_id,)).fetchall()
            tree = []
            for item_id, kind, title, url in rows:
                if kind == 2:
                    tree.append(("folder", title or "", children(item_id)))
                elif kind == 1:
                    tree.append(("link", title or "", url))
                else:
                    tree.append((f"item of type {kind}", title or "", url))
            return tree

        def root(guid):
            return db.execute("SELECT id FROM moz_bookmarks WHERE guid = ?", (guid,)).fetchone()[0]

        menu = children(root("menu________"))
        elsewhere = [node for guid in ("toolbar_____", "unfiled_____", "mobile______")
                     for node in children(root(guid))]
        return menu, elsewhere


def firefox_import(page, workdir, expected_count):
    """Starts Firefox on a fresh profile that imports `page`, and reads what it imported."""
    profile = workdir / "profile"
    profile.mkdir()
    write_user_js(profile, page)
    log = open(workdir / "firefox.log", "wb")
    proc = subprocess.Popen(
        ["firefox-esr", "--headless", "--no-remote", "--profile", str(profile)],
        env=browser_env(workdir / "home"), stdin=subprocess.DEVNULL, stdout=log,
        stderr=subprocess.STDOUT, start_new_session=True)
    try:
        wait_for_import(proc, profile, expected_count)
    finally:
        end_process_group(proc)
        log.close()
    return read_places_tree(profile / "places.sqlite")


class DomTree(HTMLParser):
    """The element tree of a serialised DOM, which closes every non-void element."""

    VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
            "source", "track", "wbr"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = {"tag": "#document", "attrs": {}, "children": []}
        self.stack = [self.root]

    def handle_starttag(self, tag, attrs):
        element = {"tag": tag, "attrs": dict(attrs), "children": []}
        self.stack[-1]["children"].append(element)
        if tag not in self.VOID:
            self.stack.append(element)

    def handle_endtag(self, tag):
        if self.stack[-1]["tag"] != tag:
            raise ValueError(f"</{tag}> closes <{self.stack[-1]['tag']}>")
        self.stack.pop()

    def handle_data(self, data):
        self.stack[-1]["children"].append(data)


def elements(node):
    return [c for c in node["children"] if isinstance(c, dict)]


def text_of(node):
    return "".join(c if isinstance(c, str) else text_of(c) for c in node["children"])


def find(node, tag):
    for child in elements(node):
        if child["tag"] == tag:
            return child
        found = find(child, tag)
        if found:
            return found
    return None


def dom_list_tree(dl):
    """Reads a DL: every item is a DT holding either an A, or an H3 followed by
    the folder's own DL. Anything else shows up as an odd node in the diff."""
    tree = []
    for dt in elements(dl):
        inner = elements(dt)
        tags = [e["tag"] for e in inner]
        if dt["tag"] == "dt" and tags == ["a"]:
            tree.append(("link", text_of(inner[0]), inner[0]["attrs"].get("href")))
        elif dt["tag"] == "dt" and tags == ["h3", "dl"]:
            tree.append(("folder", text_of(inner[0]), dom_list_tree(inner[1])))
        else:
            tree.append((f"<{dt['tag']}> holding {tags}", text_of(dt).strip(), None))
    return tree


def chromium_dom(page, workdir):
    """The DOM that headless Chromium builds from `page`, as the list tree of its body."""
    home = workdir / "home"
    profile = workdir / "chromium-profile"
    profile.mkdir(parents=True)
    proc = subprocess.Popen(
        ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
         "--no-first-run", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", f"--user-data-dir={profile}", "--dump-dom", page.resolve().as_uri()],
        env=browser_env(home), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
        stderr=subprocess.PIPE, start_new_session=True)
    try:
        out, err = proc.communicate(timeout=CHROMIUM_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise RuntimeError(f"chromium gave no DOM within {CHROMIUM_TIMEOUT:.0f} s")
    finally:
        end_process_group(proc)
    if proc.returncode != 0:
        raise RuntimeError(f"chromium exited with {proc.returncode}:\n{err.decode(errors='replace')}")
    parser = DomTree()
    parser.feed(out.decode("utf-8"))
    parser.close()
    body = find(parser.root, "body")
    if body is None:
        raise RuntimeError("the DOM has no body")
    # The body holds the page's heading and its one top-level list.
    shape = [e["tag"] for e in elements(body)]
    if shape != ["h1", "dl"]:
        raise RuntimeError(f"the body holds {shape}, not the heading and one list")
    return dom_list_tree(elements(body)[1])


# ---------------------------------------------------------------------------
# Cases


def convert(converter, name, text, workdir):
    hotlist = workdir / "input.hotlist"
    page = workdir / "page.html"
    hotlist.write_bytes(text.encode(CODECS.get(name, "utf-8")))
    result = subprocess.run([converter, str(hotlist), str(page)], capture_output=True, timeout=60)
    if result.returncode != 0:
        raise RuntimeError(f"{converter} failed on {name!r}: {result.stderr.decode(errors='replace')}")
    return page


def check_firefox(converter, name, text, workdir):
    expected = map_urls(hotlist_tree(text), browser_url)
    page = convert(converter, name, text, workdir)
    menu, elsewhere = firefox_import(page, workdir, count_nodes(expected))
    problems = difference(expected, menu)
    if elsewhere:
        problems += "\nitems outside the bookmarks menu:\n" + "\n".join(render(elsewhere))
    return problems, count_nodes(menu)


def check_chromium(converter, name, text, workdir):
    expected = hotlist_tree(text)
    page = convert(converter, name, text, workdir)
    dom = chromium_dom(page, workdir)
    return difference(expected, dom), count_nodes(dom)


def main(argv):
    if len(argv) != 3 or argv[2] not in ("firefox", "chromium"):
        print(__doc__, file=sys.stderr)
        return 2
    converter, browser = argv[1], argv[2]
    program = "firefox-esr" if browser == "firefox" else "chromium"
    if shutil.which(program) is None:
        print(f"{program} is not installed (scripts/install-deps installs it)", file=sys.stderr)
        return 1
    cases = all_cases()
    if browser == "firefox":
        check, selected = check_firefox, list(cases)
    else:
        # One page that holds every shape the small cases show.
        check, selected = check_chromium, [GENERATED_CASE]

    passed = failed = 0
    root = Path(tempfile.mkdtemp(prefix=f"velvane-{browser}-"))
    for index, name in enumerate(selected):
        workdir = root / f"case{index}"
        workdir.mkdir()
        started = time.monotonic()
        try:
            problems, found = check(converter, name, cases[name], workdir)
        except Exception as e:  # a browser that did not start or answer fails the case
            problems, found = f"{type(e).__name__}: {e}", 0
        seconds = time.monotonic() - started
        if problems:
            failed += 1
            print(f"FAIL {browser}: {name} ({seconds:.1f} s)\n{problems}\n(files kept in {workdir})")
        else:
            passed += 1
            shutil.rmtree(workdir)
            print(f"ok   {browser}: {name}: {found} folders and links ({seconds:.1f} s)")
    if not failed:
        shutil.rmtree(root)
    print(f"{browser}: {passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
