#!/usr/bin/python3
"""Makes the user's manual (one HTML page) from README.md: its introduction
and the sections a user reads, up to the source tree's. Python's standard
library only, for the few Markdown forms README.md uses."""
import html
import re
import sys

LAST_USER_SECTION_BEFORE = "## The source tree"


def inline(text):
    text = html.escape(text, quote=False)
    text = re.sub(r"`([^`]+)`", r"<code>\1</code>", text)
    text = re.sub(r"\*\*([^*]+)\*\*", r"<strong>\1</strong>", text)
    text = re.sub(r"(?<![\w*])\*([^*]+)\*(?![\w*])", r"<em>\1</em>", text)
    return re.sub(r"\[([^\]]+)\]\(([^)]+)\)", r'<a href="\2">\1</a>', text)


def convert(lines):
    out, paragraph, items, code = [], [], [], None

    def flush():
        if paragraph:
            out.append("<p>" + inline(" ".join(paragraph)) + "</p>")
            paragraph.clear()
        if items:
            out.append("<ul>" + "".join("<li>" + inline(i) + "</li>" for i in items) + "</ul>")
            items.clear()

    for line in lines:
        if code is not None:
            if line.startswith("```"):
                out.append("<pre>" + html.escape("\n".join(code)) + "</pre>")
                code = None
            else:
                code.append(line)
            continue
        if line.startswith("```"):
            flush()
            code = []
        elif line.startswith("#"):
            flush()
            level = len(line) - len(line.lstrip("#"))
            out.append(f"<h{level}>{inline(line[level:].strip())}</h{level}>")
        elif line.startswith("!["):
            flush()  # the screenshots stay in the source tree
        elif line.startswith("- ") or line.startswith("* "):
            if paragraph:
                flush()
            items.append(line[2:].strip())
        elif line.startswith("  ") and items and line.strip():
            items[-1] += " " + line.strip()
        elif not line.strip():
            flush()
        else:
            if items:
                flush()
            paragraph.append(line.strip())
    flush()
    return "\n".join(out)


def main(readme, target):
    with open(readme, encoding="utf-8") as f:
        lines = f.read().splitlines()
    if LAST_USER_SECTION_BEFORE in lines:
        lines = lines[: lines.index(LAST_USER_SECTION_BEFORE)]
    body = convert(lines)
    page = (
        '<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8">'
        "<title>Tessaly Manual</title>"
        "<style>body{max-width:50em;margin:auto;padding:1em;font-family:sans-serif;line-height:1.4}"
        "pre{background:#f4f4f4;padding:.5em;overflow:auto}</style></head><body>\n"
        + body
        + "\n</body></html>\n"
    )
    with open(target, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
