#!/usr/bin/env python3
"""Renders docs/manual.md into docs/Brimwold_Tools.pdf.

A deliberately small PDF writer: US Letter pages, one-inch margins, the
standard Helvetica and Courier fonts, headings of three levels, bullets and
code lines. It uses nothing beyond the Python standard library and writes no
dates, so the same source always gives the same bytes.

    python3 docs/make_manual.py [source.md] [output.pdf]
"""

import os
import sys
import textwrap

PAGE_W, PAGE_H = 612, 792
MARGIN = 72
BODY, HEAD1, HEAD2, HEAD3, CODE = 10.5, 18, 13, 11, 9.5


def pdf_text(s):
    s = s.encode("latin-1", "replace").decode("latin-1")
    return s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def layout(lines):
    """Turns the markdown lines into (font, size, indent, text, space_before)."""
    out = []
    para = []

    def flush():
        if para:
            text = " ".join(para)
            for i, chunk in enumerate(textwrap.wrap(text, 95)):
                out.append(("F1", BODY, 0, chunk, 6 if i == 0 else 0))
            para.clear()

    bullet = None
    for raw in lines:
        line = raw.rstrip("\n")
        if bullet is not None and (line.startswith("  ") and line.strip()):
            bullet.append(line.strip())
            continue
        if bullet is not None:
            for i, chunk in enumerate(textwrap.wrap(" ".join(bullet), 88)):
                out.append(("F1", BODY, 14, ("- " if i == 0 else "  ") + chunk, 3 if i == 0 else 0))
            bullet = None
        if line.startswith("# "):
            flush()
            out.append(("F2", HEAD1, 0, line[2:], 0))
        elif line.startswith("### "):
            flush()
            out.append(("F2", HEAD3, 0, line[4:], 10))
        elif line.startswith("## "):
            flush()
            out.append(("F2", HEAD2, 0, line[3:], 14))
        elif line.startswith("    "):
            flush()
            out.append(("F3", CODE, 18, line[4:], 4))
        elif line.startswith("- "):
            flush()
            bullet = [line[2:]]
        elif not line.strip():
            flush()
        else:
            para.append(line.strip())
    flush()
    if bullet is not None:
        for i, chunk in enumerate(textwrap.wrap(" ".join(bullet), 88)):
            out.append(("F1", BODY, 14, ("- " if i == 0 else "  ") + chunk, 3 if i == 0 else 0))
    return out


def paginate(items):
    pages, current, y = [], [], PAGE_H - MARGIN
    for font, size, indent, text, before in items:
        step = before + size * 1.35
        if y - step < MARGIN and current:
            pages.append(current)
            current, y = [], PAGE_H - MARGIN
            step = size * 1.35
        y -= step
        current.append((font, size, MARGIN + indent, y, text))
    pages.append(current)
    return pages


def write_pdf(pages, path):
    objects = []

    def add(body):
        objects.append(body)
        return len(objects)

    catalog = add(None)
    pages_obj = add(None)
    fonts = {
        "F1": add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"),
        "F2": add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>"),
        "F3": add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"),
    }
    resources = "<< /Font << " + " ".join(f"/{k} {v} 0 R" for k, v in fonts.items()) + " >> >>"
    kids = []
    for number, page in enumerate(pages, 1):
        ops = []
        for font, size, x, y, text in page:
            ops.append(f"BT /{font} {size} Tf {x:.2f} {y:.2f} Td ({pdf_text(text)}) Tj ET")
        ops.append(f"BT /F1 9 Tf {PAGE_W / 2 - 4:.2f} 40 Td ({number}) Tj ET")
        stream = "\n".join(ops).encode("latin-1")
        content = add(b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream")
        kids.append(add(
            f"<< /Type /Page /Parent {pages_obj} 0 R /MediaBox [0 0 {PAGE_W} {PAGE_H}] "
            f"/Resources {resources} /Contents {content} 0 R >>".encode("latin-1")))
    objects[catalog - 1] = f"<< /Type /Catalog /Pages {pages_obj} 0 R >>".encode()
    objects[pages_obj - 1] = (
        f"<< /Type /Pages /Kids [{' '.join(f'{k} 0 R' for k in kids)}] /Count {len(kids)} >>".encode())

    data = bytearray(b"%PDF-1.4\n")
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(data))
        data += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        data += b"%010d 00000 n \n" % off
    data += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, catalog, xref)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "manual.md")
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "Brimwold_Tools.pdf")
    with open(source, encoding="utf-8") as f:
        write_pdf(paginate(layout(f.readlines())), output)


if __name__ == "__main__":
    main()
