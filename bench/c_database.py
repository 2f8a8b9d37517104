#!/usr/bin/env python3
"""Writes a generated C project of N translation units (default 34) and its
compile_commands.json: units of varied size that share a few project headers and
include the C library's headers, as an interpreter's sources do.

    bench/c_database.py OUT_DIR [UNITS]
"""
import json
import os
import random
import sys

out = os.path.abspath(sys.argv[1])
units = int(sys.argv[2]) if len(sys.argv) > 2 else 34
rng = random.Random(34)
os.makedirs(os.path.join(out, "include"), exist_ok=True)

headers = []
for h in range(4):
    name = f"core{h}.h"
    lines = [f"#ifndef CORE{h}_H", f"#define CORE{h}_H", "#include <stddef.h>", ""]
    for s in range(30):
        lines.append(f"typedef struct node{h}_{s} {{ int kind; double value; "
                     f"struct node{h}_{s} *next; char name[32]; }} node{h}_{s};")
        lines.append(f"#define NODE{h}_{s}_KIND(n) ((n)->kind + {s})")
        lines.append(f"node{h}_{s} *node{h}_{s}_new(int kind, double value);")
    lines += ["", "#endif", ""]
    open(os.path.join(out, "include", name), "w").write("\n".join(lines))
    headers.append(name)

entries = []
for u in range(units):
    functions = rng.choice([10, 20, 30, 50, 80, 120])
    lines = ["#include <stdio.h>", "#include <stdlib.h>", "#include <string.h>",
             "#include <math.h>"]
    lines += [f'#include "{h}"' for h in headers]
    lines.append("")
    lines.append(f"static int counter_{u};")
    for f in range(functions):
        h = rng.randrange(4)
        s = rng.randrange(30)
        t = f"node{h}_{s}"
        lines += [
            f"static double unit{u}_f{f}({t} *n, int depth) {{",
            "    double sum = 0;",
            "    char buffer[64];",
            f"    for (int i = 0; i < depth && n; ++i, n = n->next) {{",
            f"        sum += n->value * NODE{h}_{s}_KIND(n) + sqrt((double)i);",
            f"        snprintf(buffer, sizeof buffer, \"%s:%d\", n->name, i);",
            f"        if (strlen(buffer) > {f % 17 + 3}) counter_{u}++;",
            "    }",
            "    switch (depth % 4) {",
            "    case 0: return sum;",
            "    case 1: return sum * 2;",
            "    default: break;",
            "    }",
            f"    return sum + counter_{u};",
            "}",
            "",
        ]
    lines.append(f"double unit{u}_entry(void) {{")
    lines.append("    double total = 0;")
    for f in range(0, functions, 7):
        lines.append(f"    total += unit{u}_f{f}(NULL, {f});")
    lines += ["    return total;", "}", ""]
    path = os.path.join(out, f"unit{u:02d}.c")
    open(path, "w").write("\n".join(lines))
    entries.append({"directory": out, "file": path,
                    "arguments": ["cc", "-std=c11", "-Iinclude", "-DNDEBUG", "-c", path]})

json.dump(entries, open(os.path.join(out, "compile_commands.json"), "w"), indent=1)
