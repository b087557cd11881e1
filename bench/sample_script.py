#!/usr/bin/python3
"""Writes a copy of a sample dialog script aimed at another layer, radius and
output file (the whole-run benchmarks drive quarnel-host with these).

    sample_script.py OUT.json FORM TEMPLATE.json LAYER RADIUS OUTPUT
"""
import json
import sys


def main():
    out, form, template, layer, radius, output = sys.argv[1:]
    with open(template) as f:
        s = json.load(f)
    actions = []
    for a in s["actions"]:
        if a.get("control") == "cbxLayers":
            a["text"] = layer
        if a.get("control") == "txtNbr1":
            a["value"] = radius
        if a.get("control") == "cmdOK" and a["form"] == form:
            actions.append({"form": form, "do": "set", "control": "txtOutput", "value": output})
        actions.append(a)
    s["actions"] = actions
    with open(out, "w") as f:
        json.dump(s, f, indent=1)


if __name__ == "__main__":
    main()
