#!/usr/bin/python3
"""Times Debian's python3-sqlparse formatting the given SQL files, for the
formatter benchmark's comparison: prints one line per file, the file name and
the best seconds of the given number of runs of sqlparse.format with
reindentation and upper-case keywords."""
import sys
import time

import sqlparse


def main():
    runs = int(sys.argv[1])
    for path in sys.argv[2:]:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        best = None
        for _ in range(runs):
            start = time.perf_counter()
            sqlparse.format(text, reindent=True, keyword_case="upper")
            seconds = time.perf_counter() - start
            best = seconds if best is None else min(best, seconds)
        print(path, best)


if __name__ == "__main__":
    main()
