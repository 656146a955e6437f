#!/usr/bin/env python3
"""Installs a build tree under /usr in a scratch folder and checks what a student's
machine would get: the programs, the content, the fonts, the desktop entry, the
AppStream metadata and the icons, and that the installed programs find their files
beside them rather than in the build tree."""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from configparser import ConfigParser
from pathlib import Path

APP_ID = "ng.zorvane.cbt"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
# The files app_setup.cpp loads from share/zorvane-cbt/fonts.
FONTS = ("Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf",
         "Inter-ExtraBold.otf", "MaterialIcons-Regular.ttf", "NotoColorEmoji.ttf")
FONT_MAGIC = (b"OTTO", b"\x00\x01\x00\x00", b"true")

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def tree(root):
    return {p.relative_to(root): p.read_bytes() for p in sorted(root.rglob("*")) if p.is_file()}


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=120, **kw)


def check_copyright(text):
    """Debian's machine-readable copyright format: a header naming the format, then
    paragraphs; every Files paragraph has its holders and a licence whose text is
    given, in the paragraph or in a stand-alone License paragraph; the package's own
    files and the demo catalogue carry their licences."""
    paragraphs = []
    for block in text.strip("\n").split("\n\n"):
        fields, key = {}, None
        for line in block.split("\n"):
            if line.startswith((" ", "\t")) and key:
                fields[key] += "\n" + line[1:]
            elif ":" in line and not line.startswith((" ", "\t")):
                key, value = line.split(":", 1)
                fields[key] = value.strip()
            else:
                check(False, f"copyright: not a field nor a continuation: {line!r}")
        paragraphs.append(fields)
    header, rest = paragraphs[0], paragraphs[1:]
    check(header.get("Format", "").startswith("https://www.debian.org/doc/packaging-manuals/copyright-format/1.0"),
          f"copyright: not the machine-readable format: {header.get('Format')!r}")
    files = [p for p in rest if "Files" in p]
    texts = {p["License"].split("\n")[0].strip(): p["License"] for p in rest if "Files" not in p and "License" in p}
    check(files and files[0]["Files"] == "*", "copyright: the first Files paragraph is not Files: *")
    for p in files:
        check(p.get("Copyright") and p.get("License"), f"copyright: Files: {p['Files']} without Copyright or License")
        name = p.get("License", "").split("\n")[0].strip()
        given = "\n" in p.get("License", "") or len(texts.get(name, "").split("\n")) > 3
        check(given, f"copyright: no text of {name} for Files: {p['Files']}")
    licence_of = {p["Files"]: p.get("License", "").split("\n")[0].strip() for p in files}
    check(licence_of.get("*") == "Apache-2.0", f"copyright: the package's files are under {licence_of.get('*')!r}")
    check(licence_of.get("content/*") == "CC-BY-4.0", f"copyright: the catalogue is under {licence_of.get('content/*')!r}")
    check(any("mathjax" in f for f in licence_of), "copyright: the bundled MathJax is not stated")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cmake", required=True)
    ap.add_argument("--build", required=True, type=Path)
    ap.add_argument("--content", required=True, type=Path)
    ap.add_argument("--version", required=True)
    args = ap.parse_args()

    with tempfile.TemporaryDirectory(prefix="zorvane-install-") as scratch:
        dest = Path(scratch)
        env = dict(os.environ, DESTDIR=str(dest))
        r = run([args.cmake, "--install", str(args.build), "--prefix", "/usr"], env=env)
        if not check(r.returncode == 0, f"cmake --install failed:\n{r.stdout}{r.stderr}"):
            return report()
        usr = dest / "usr"
        check(sorted(p.name for p in dest.iterdir()) == ["usr"],
              f"files installed outside the prefix: {sorted(p.name for p in dest.iterdir())}")

        share = usr / "share"
        desktop = share / "applications" / f"{APP_ID}.desktop"
        metainfo = share / "metainfo" / f"{APP_ID}.metainfo.xml"
        programs = [usr / "bin" / "zorvane-cbt", usr / "bin" / "zorvane-service"]
        icons = {size: share / f"icons/hicolor/{size}x{size}/apps/{APP_ID}.png" for size in ICON_SIZES}
        svg = share / f"icons/hicolor/scalable/apps/{APP_ID}.svg"

        for p in programs:
            check(p.is_file() and os.access(p, os.X_OK), f"missing or not executable: {p.relative_to(dest)}")
        for p in (desktop, metainfo, svg):
            check(p.is_file(), f"missing: {p.relative_to(dest)}")
        for size, p in icons.items():
            if check(p.is_file(), f"missing: {p.relative_to(dest)}"):
                check(png_size(p) == (size, size), f"{p.relative_to(dest)} is {png_size(p)}, not {size}x{size}")
        for name in FONTS:
            font = share / "zorvane-cbt" / "fonts" / name
            if check(font.exists(), f"font missing or a dangling link: {font.relative_to(dest)}"):
                check(font.read_bytes()[:4] in FONT_MAGIC, f"not a font file: {font} -> {font.resolve()}")

        copyright = share / "doc" / "zorvane-cbt" / "copyright"
        if check(copyright.is_file(), f"missing: {copyright.relative_to(dest)}"):
            check_copyright(copyright.read_text(encoding="utf-8"))

        installed_content = share / "zorvane-cbt" / "content"
        source, copy = tree(args.content), tree(installed_content)
        check(source.keys() == copy.keys(),
              f"installed content differs in files: missing {sorted(map(str, source.keys() - copy.keys()))}, "
              f"extra {sorted(map(str, copy.keys() - source.keys()))}")
        check(all(copy.get(k) == v for k, v in source.items() if k in copy), "installed content differs in bytes")

        if desktop.is_file():
            entry = ConfigParser(interpolation=None, strict=True)
            entry.optionxform = str
            entry.read(desktop, encoding="utf-8")
            d = entry["Desktop Entry"]
            check(d.get("Name") == "Zorvane CBT", f"desktop entry Name is {d.get('Name')!r}")
            exe = d.get("Exec", "").split()[0] if d.get("Exec") else ""
            check((usr / "bin" / exe).is_file() if exe else False, f"desktop entry runs {exe!r}, not an installed program")
            check(d.get("Icon") == APP_ID, f"desktop entry Icon is {d.get('Icon')!r}, the icons are named {APP_ID}")
            check("Education" in d.get("Categories", "").split(";"), "desktop entry is not in Education")
            check(bool(d.get("StartupWMClass")), "desktop entry has no StartupWMClass")
        if metainfo.is_file():
            c = ET.parse(metainfo).getroot()
            check(c.findtext("id") == APP_ID, f"metainfo id is {c.findtext('id')!r}")
            check(c.findtext("launchable") == desktop.name, f"metainfo launches {c.findtext('launchable')!r}")
            check(c.findtext("provides/binary") in [p.name for p in programs], "metainfo provides no installed program")
            versions = [r.get("version") for r in c.iter("release")]
            check(args.version in versions, f"metainfo has no release {args.version}, only {versions}")
            check(c.find("content_rating[@type='oars-1.1']") is not None, "metainfo has no oars-1.1 rating")
            check(c.findtext("project_license") == "Apache-2.0",
                  f"metainfo project_license is {c.findtext('project_license')!r}, the code is Apache-2.0")

        validators = [("desktop-file-validate", [str(desktop)]),
                      ("appstreamcli", ["validate", "--no-net", "--pedantic", str(metainfo)])]
        for tool, tool_args in validators:
            path = shutil.which(tool)
            if path is None:
                print(f"{tool} not installed: not run")
                continue
            r = run([path, *tool_args])
            check(r.returncode == 0, f"{tool} refuses it:\n{r.stdout}{r.stderr}")

        if programs[0].is_file():
            r = run([str(programs[0]), "--version"])
            check(r.returncode == 0 and args.version in r.stdout,
                  f"installed zorvane-cbt --version: status {r.returncode}, {r.stdout!r} {r.stderr!r}")
        if programs[1].is_file():
            # No --content: it has to find the installed content beside itself.
            r = run([str(programs[1]), "--check"])
            check(r.returncode == 0 and r.stdout.strip().endswith(f" in {installed_content}"),
                  f"installed zorvane-service --check does not read the installed content: "
                  f"status {r.returncode}, {r.stdout!r} {r.stderr!r}")
    return report()


def report():
    for f in failures:
        print(f"FAIL: {f}", file=sys.stderr)
    if not failures:
        print("install tree ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
