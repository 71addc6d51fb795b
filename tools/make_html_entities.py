#!/usr/bin/env python3
"""Writes src/bookmarks/HtmlEntities.cpp: the HTML5 named character references as a sorted C++
table, from Python's html.entities module (the WHATWG list). Run it from the top of the source
tree when that list grows; the file it writes is committed."""

import html.entities
import pathlib
import shutil
import subprocess

OUT = pathlib.Path(__file__).resolve().parent.parent / "src" / "bookmarks" / "HtmlEntities.cpp"


def escaped(text):
    # Every byte as a hexadecimal escape: an escape followed by a digit would take it in.
    return "".join("\\x%02X" % b for b in text.encode("utf-8"))


def main():
    # Only the references written with their semicolon: the reader decodes no other form.
    names = sorted(name[:-1] for name in html.entities.html5 if name.endswith(";"))
    lines = [
        "// Written by tools/make_html_entities.py from Python's html.entities (the HTML5 named",
        "// character references); not edited by hand.",
        "",
        '#include "bookmarks/HtmlEntities.h"',
        "",
        "#include <algorithm>",
        "#include <iterator>",
        "",
        "namespace quillory {",
        "",
        "namespace {",
        "",
        "struct NamedReference {",
        "    std::string_view name;",
        "    std::string_view text;",
        "};",
        "",
        "// Sorted by name, byte by byte.",
        "constexpr NamedReference References[] = {",
    ]
    for name in names:
        lines.append('    {"%s", "%s"},' % (name, escaped(html.entities.html5[name + ";"])))
    lines += [
        "};",
        "",
        "} // namespace",
        "",
        "std::optional<std::string_view> NamedCharacterReference(std::string_view name) {",
        "    const auto found = std::lower_bound(",
        "        std::begin(References), std::end(References), name,",
        "        [](const NamedReference& reference, std::string_view n) { return reference.name < n; });",
        "    if (found == std::end(References) || found->name != name)",
        "        return std::nullopt;",
        "    return found->text;",
        "}",
        "",
        "std::size_t LongestReferenceName() {",
        "    return %d;" % max(len(n) for n in names),
        "}",
        "",
        "} // namespace quillory",
        "",
    ]
    OUT.write_text("\n".join(lines))
    # In the project's format, as every C++ file is.
    if shutil.which("clang-format"):
        subprocess.run(["clang-format", "-i", str(OUT)], check=True)


if __name__ == "__main__":
    main()
