# Dumps .xls workbooks as JSON through xlrd, a reader independent of ours: per file its sheets,
# each with its rows, a row being a map from column to [type, value] of its non-empty cells (type
# "s" text, "n" number, "b" boolean, "e" error), and the widths of its columns that carry one.
import json
import sys

import xlrd

KINDS = {xlrd.XL_CELL_EMPTY: "", xlrd.XL_CELL_BLANK: "", xlrd.XL_CELL_TEXT: "s", xlrd.XL_CELL_NUMBER: "n",
         xlrd.XL_CELL_DATE: "n", xlrd.XL_CELL_BOOLEAN: "b", xlrd.XL_CELL_ERROR: "e"}


def dump(path, formatting):
    book = xlrd.open_workbook(path, formatting_info=formatting)
    sheets = []
    for sheet in book.sheets():
        rows = []
        for r in range(sheet.nrows):
            cells = {}
            for c, cell in enumerate(sheet.row(r)):
                if KINDS[cell.ctype]:
                    cells[str(c)] = [KINDS[cell.ctype], cell.value]
            rows.append(cells)
        widths = {str(c): info.width for c, info in sheet.colinfo_map.items()}
        sheets.append({"name": sheet.name, "rows": rows, "widths": widths})
    return {"sheets": sheets}


# "--plain" first skips the formatting records (and so the widths), which is faster on big sheets.
args = sys.argv[1:]
formatting = not (args and args[0] == "--plain")
if not formatting:
    args = args[1:]
result = {}
for path in args:
    try:
        result[path] = dump(path, formatting)
    except Exception as e:  # reported per file, so that one bad workbook names itself
        result[path] = {"error": "%s: %s" % (type(e).__name__, e)}
json.dump(result, sys.stdout, ensure_ascii=False)
