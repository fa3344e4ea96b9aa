#!/usr/bin/env python3
"""The text of an OFD file, page by page in the document's own page order.

usage: ofd_text.py FILE  -> the pages' text on stdout, one line per text object
"""
import posixpath
import sys
import zipfile
import xml.dom.minidom


def local(node):
    return node.tagName.rsplit(":", 1)[-1]


def children(node, name):
    return [n for n in node.getElementsByTagName("*") if local(n) == name]


def text_of(node):
    return "".join(c.data for c in node.childNodes if c.nodeType == c.TEXT_NODE)


def resolve(base_dir, loc):
    loc = loc.strip()
    return loc.lstrip("/") if loc.startswith("/") else posixpath.normpath(posixpath.join(base_dir, loc))


def main(path):
    z = zipfile.ZipFile(path)
    ofd = xml.dom.minidom.parseString(z.read("OFD.xml"))
    out = []
    for root in children(ofd, "DocRoot"):
        doc_path = resolve("", text_of(root))
        doc_dir = posixpath.dirname(doc_path)
        doc = xml.dom.minidom.parseString(z.read(doc_path))
        for page in children(doc, "Page"):
            content = xml.dom.minidom.parseString(z.read(resolve(doc_dir, page.getAttribute("BaseLoc"))))
            for obj in children(content, "TextObject"):
                out.append("".join(text_of(t) for t in children(obj, "TextCode")))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
