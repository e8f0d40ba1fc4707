# Writes a small .xls workbook with xlwt, a writer independent of ours: argv[1] is the path; the
# first sheet has a header row and rows of text, whole numbers, fractions and booleans.
import sys

import xlwt

book = xlwt.Workbook()
sheet = book.add_sheet("Input")
rows = [
    ["Culture", "Count", "Weight", "Checked"],
    ["Urnfield", 12, 3.5, True],
    ["Hallstatt", 7, 0.25, False],
]
for r, row in enumerate(rows):
    for c, value in enumerate(row):
        sheet.write(r, c, value)
book.add_sheet("Second").write(0, 0, "not joined")
book.save(sys.argv[1])
