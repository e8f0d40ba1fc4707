# Dumps .xls workbooks as JSON through xlrd, an independent reader: per file its sheets, each a list
# of rows of cells [type, value] with type "s" text, "n" number, "b" boolean, "e" error, "" empty.
import json
import sys

import xlrd

KINDS = {xlrd.XL_CELL_EMPTY: "", xlrd.XL_CELL_BLANK: "", xlrd.XL_CELL_TEXT: "s", xlrd.XL_CELL_NUMBER: "n",
         xlrd.XL_CELL_DATE: "n", xlrd.XL_CELL_BOOLEAN: "b", xlrd.XL_CELL_ERROR: "e"}


def dump(path):
    book = xlrd.open_workbook(path, formatting_info=False)
    sheets = []
    for sheet in book.sheets():
        rows = []
        for r in range(sheet.nrows):
            rows.append([[KINDS[c.ctype], c.value if KINDS[c.ctype] else None] for c in sheet.row(r)])
        sheets.append({"name": sheet.name, "rows": rows})
    return {"sheets": sheets}


result = {}
for path in sys.argv[1:]:
    try:
        result[path] = dump(path)
    except Exception as e:  # reported per file so that one bad workbook names itself
        result[path] = {"error": "%s: %s" % (type(e).__name__, e)}
json.dump(result, sys.stdout, ensure_ascii=False)
