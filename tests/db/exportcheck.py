"""Reads an exported file back with other programs' readers and compares
every value with the table it came from, read by Python's own sqlite3.

    exportcheck.py FORMAT FILE DATABASE TABLE [ENCODING]

FORMAT is csv, html, xml, xlsx, docx, or sqlite (FILE is then a database
whose TABLE must hold the same values of the same types); ENCODING (csv,
html) is a Python codec.
Prints "OK", or one line per difference and exits with 1.
"""
import re
import sqlite3
import sys

ESCAPE = re.compile(r"_x([0-9A-Fa-f]{4}|[0-9A-Fa-f]{8})_")


def unescape(text):
    return ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), text)


def source(database, table):
    con = sqlite3.connect(database)
    con.text_factory = str
    cur = con.execute('SELECT * FROM "%s"' % table.replace('"', '""'))
    names = [d[0] for d in cur.description]
    return names, cur.fetchall()


def as_text(value):
    """The text a delimited file holds for a value."""
    if value is None:
        return ""
    if isinstance(value, bytes):
        return value.hex().upper()
    if isinstance(value, float):
        return value
    return str(value)


def same_text(expected, got):
    if isinstance(expected, float):
        try:
            return float(got) == expected
        except ValueError:
            return False
    return got == expected


def check_rows(names, rows, got_names, got_rows, same):
    problems = []
    if list(got_names) != list(names):
        problems.append("header %r != %r" % (got_names, names))
    if len(got_rows) != len(rows):
        problems.append("%d rows != %d" % (len(got_rows), len(rows)))
    for r, (want, got) in enumerate(zip(rows, got_rows)):
        if len(got) != len(want):
            problems.append("row %d: %d fields != %d: %r" % (r + 1, len(got), len(want), got))
            continue
        for c, (w, g) in enumerate(zip(want, got)):
            if not same(w, g):
                problems.append("row %d column %s: %r != %r" % (r + 1, names[c], g, w))
    return problems


def read_csv(path, encoding):
    import csv
    with open(path, newline="", encoding=encoding) as f:
        data = list(csv.reader(f))
    return data[0], data[1:]


def check_csv(path, names, rows, encoding):
    got_names, got_rows = read_csv(path, encoding)
    return check_rows(names, rows, got_names, got_rows, lambda w, g: same_text(as_text(w), g))


def check_html(path, names, rows, encoding):
    from html.parser import HTMLParser

    class Table(HTMLParser):
        def __init__(self):
            super().__init__(convert_charrefs=True)
            self.rows = []
            self.cell = None

        def handle_starttag(self, tag, attrs):
            if tag == "tr":
                self.rows.append([])
            elif tag in ("td", "th"):
                self.cell = ""

        def handle_endtag(self, tag):
            if tag in ("td", "th") and self.cell is not None:
                # "&nbsp;" stands for an empty cell.
                self.rows[-1].append("" if self.cell == "\xa0" else self.cell)
                self.cell = None

        def handle_data(self, data):
            if self.cell is not None:
                self.cell += data

    parser = Table()
    with open(path, newline="", encoding=encoding) as f:
        parser.feed(f.read())
    return check_rows(names, rows, parser.rows[0], parser.rows[1:], lambda w, g: same_text(as_text(w), g))


def check_sqlite(path, names, rows, table):
    got_names, got_rows = source(path, table)

    def same(w, g):
        if isinstance(w, float) and w != w:
            return isinstance(g, float) and g != g
        return type(w) is type(g) and w == g

    return check_rows(names, rows, got_names, got_rows, same)


def check_xml(path, names, rows):
    import xml.etree.ElementTree as ET
    root = ET.parse(path).getroot()
    fields = [unescape(f.get("ATTRNAME")) for f in root.iter("FIELD")]
    got_rows = []
    for row in root.iter("ROW"):
        values = {unescape(k): unescape(v) for k, v in row.attrib.items()}
        got_rows.append([values.get(n) for n in names])
    return check_rows(names, rows, fields, got_rows, lambda w, g: same_text(as_text(w), g))


def check_xlsx(path, names, rows):
    import openpyxl
    sheet = openpyxl.load_workbook(path, read_only=True).active
    data = [list(r) for r in sheet.iter_rows(values_only=True)]
    width = len(names)
    data = [(r + [None] * width)[:width] for r in data]

    def same(w, g):
        if isinstance(g, str):
            g = unescape(g)
        if w is None or w == "" or w == b"":
            return g is None or g == ""
        if isinstance(w, bytes):
            return g == w.hex().upper()
        if isinstance(w, bool) or not isinstance(w, (int, float)):
            return g == w
        if isinstance(w, int) and abs(w) > 2 ** 53:
            return g == str(w)
        return isinstance(g, (int, float)) and not isinstance(g, bool) and g == w

    return check_rows(names, rows, data[0], data[1:], same)


def check_docx(path, names, rows):
    import docx
    from docx.table import _Cell
    table = docx.Document(path).tables[0]
    # Row by row from the table's XML: Row.cells lays out the whole table
    # each time it is asked.
    data = [[_Cell(tc, table).text for tc in tr.tc_lst] for tr in table._tbl.tr_lst]

    # Characters XML cannot carry stand as "_xHHHH_"; line breaks are breaks.
    def same(w, g):
        w = as_text(w)
        if isinstance(w, str):
            w = w.replace("\r\n", "\n").replace("\r", "\n")
            w = re.sub(r"[\x00-\x08\x0b\x0c\x0e-\x1f]", lambda m: "_x%04X_" % ord(m.group(0)), w)
            return g == w
        return same_text(w, g)

    return check_rows(names, rows, data[0], data[1:], same)


def main():
    fmt, path, database, table = sys.argv[1:5]
    encoding = sys.argv[5] if len(sys.argv) > 5 else "utf-8-sig"
    names, rows = source(database, table)
    if fmt == "csv":
        problems = check_csv(path, names, rows, encoding)
    elif fmt == "html":
        problems = check_html(path, names, rows, encoding)
    elif fmt == "sqlite":
        problems = check_sqlite(path, names, rows, table)
    elif fmt == "xml":
        problems = check_xml(path, names, rows)
    elif fmt == "xlsx":
        problems = check_xlsx(path, names, rows)
    elif fmt == "docx":
        problems = check_docx(path, names, rows)
    else:
        problems = ["unknown format " + fmt]
    if problems:
        print("\n".join(problems[:20]))
        sys.exit(1)
    print("OK")


main()
