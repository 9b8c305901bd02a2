#!/usr/bin/env python3
"""No hidden value reaches a log or what the attacker reads, in any form: every scenario that hides
properties (MsiHiddenProperties) is looked up in its held report, which the report tests keep equal
to a run's. A value of four characters or more must be in no log line, no installer message and no
attacker's read, in clear or as the length-and-hash digest the writer's data once carried (a
search of seconds turns that back into a short value).

usage: hidden_values.py SCENARIO_DIR EXPECTED_DIR
"""

import json
import sys
from pathlib import Path


def old_digest(value: str) -> str:
    digest = 0
    units = [int.from_bytes(value.encode("utf-16-le")[i : i + 2], "little") for i in range(0, len(value) * 2, 2)]
    for unit in units:
        digest = (digest * 0x100000001B3 + unit) % 2**64
    return f"{len(units)}:{digest:x}"


def hidden_values(scenario):
    properties = scenario.get("properties", {})
    names = [n.strip() for n in properties.get("MsiHiddenProperties", "").split(";") if n.strip()]
    return [properties[n] for n in names if len(properties.get(n, "")) >= 4]


def readable_text(report):
    """What a user may come to read: the logs, the installer's messages, the attacker's reads."""
    texts = [report.get("log", "")]
    for action in report.get("actions", []):
        texts += action.get("installer_log", [])
        texts += [str(v) for v in action.get("properties_set", {}).values()]
    texts.append(json.dumps(report.get("attack", {}).get("read", {}), ensure_ascii=False))
    return "\n".join(texts)


def main():
    scenario_dir, expected_dir = Path(sys.argv[1]), Path(sys.argv[2])
    failures, checked = [], 0
    for scenario_file in sorted(scenario_dir.glob("**/*.json")):
        if scenario_file.name.endswith(".schema.json"):
            continue
        values = hidden_values(json.loads(scenario_file.read_text(encoding="utf-8")))
        if not values:
            continue
        held = expected_dir / scenario_file.relative_to(scenario_dir)
        text = readable_text(json.loads(held.read_text(encoding="utf-8")))
        checked += 1
        for value in values:
            for form in (value, old_digest(value)):
                if form in text:
                    failures.append(f"{scenario_file.relative_to(scenario_dir)}: {form!r} is readable")
    for failure in failures:
        print(failure)
    if checked == 0:
        print("no scenario hides a property")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
