#!/usr/bin/env python3
"""Baseline of bench_import: Python's csv module reading a delimited file.

Usage: bench_import_csv.py FILE [RUNS]

Prints one line "<seconds> <rows>" per run, the time taken to open the file
as UTF-8 and read every record into a list.
"""

import csv
import sys
import time


def main():
    path = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    for _ in range(runs):
        start = time.perf_counter()
        with open(path, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        elapsed = time.perf_counter() - start
        print(f"{elapsed:.6f} {len(rows)}", flush=True)


if __name__ == "__main__":
    main()
