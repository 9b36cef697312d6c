"""The scenarios' one JSON checker: conditions are PATH OP VALUE triples, read as data, never run as code.

  json_check.py expect LABEL JSON [PATH OP VALUE]...   every condition must hold (exit 1 if one fails)
  json_check.py get JSON PATH                          prints the value at PATH (text as is, else JSON)
  json_check.py vars FILE NAME=PATH...                 NAME and value pairs for the shell, NUL-separated;
                                                       PREFIX*=PATH names each key of the object at PATH
                                                       PREFIX + the key in capitals (connectedDetail:
                                                       PREFIXCONNECTED_DETAIL)

PATH walks the document from its root, steps separated by "/": a key, a list index (negative from the
end), "*" for every element of a list (the rest of the path applies to each, giving a list), or
"[KEY=TEXT,...]" for the first element whose KEYs, as text, are these TEXTs (KEY may reach into
objects with dots: "controls/[id=104]/text", "controls/[rect.x=30,rect.y=125]/text"), or
"{KEY,KEY...}" for an object of those keys only ("layout/*/{rect,id}"). An empty PATH is the whole
document.

OP:
  is, is-not          the value is (is not) the text VALUE exactly
  eq, ne              the value equals (differs from) VALUE read as JSON
  like                VALUE (JSON) matches: each key of an expected object matches the same key (other
                      keys are ignored), lists match element by element with equal lengths, other
                      values are equal
  lt, le, gt, ge      number comparisons with VALUE
  has, lacks          a text contains VALUE; a list holds the text VALUE; an object has the key VALUE
  starts, ends        a text starts / ends with VALUE
  bits                a number has every bit of VALUE (a number, 0x.. allowed) set
  len                 a list, text or object has VALUE elements
  each                every element of a list equals VALUE read as JSON
"""
import json
import re
import sys

MISSING = object()


def step(value, part):
    if value is MISSING:
        return MISSING
    if part.startswith("[") and part.endswith("]") and "=" in part:
        if not isinstance(value, list):
            return MISSING
        tests = [test.partition("=") for test in part[1:-1].split(",")]
        for element in value:
            found = [walk(element, key.replace(".", "/")) for key, _, _ in tests]
            if all(f is not MISSING and as_text(f) == t for f, (_, _, t) in zip(found, tests)):
                return element
        return MISSING
    if part.startswith("{") and part.endswith("}"):
        keys = part[1:-1].split(",")
        if not isinstance(value, dict) or any(k not in value for k in keys):
            return MISSING
        return {k: value[k] for k in keys}
    if isinstance(value, list):
        try:
            index = int(part)
        except ValueError:
            return MISSING
        return value[index] if -len(value) <= index < len(value) else MISSING
    if isinstance(value, dict):
        return value.get(part, MISSING)
    return MISSING


def walk(value, path):
    parts = path.split("/") if path else []
    for i, part in enumerate(parts):
        if part == "*":
            if not isinstance(value, list):
                return MISSING
            rest = "/".join(parts[i + 1:])
            return [walk(element, rest) for element in value]
        value = step(value, part)
    return value


def as_text(value):
    return value if isinstance(value, str) else json.dumps(value, ensure_ascii=False)


def like(actual, expected):
    if isinstance(expected, dict):
        return isinstance(actual, dict) and all(k in actual and like(actual[k], v) for k, v in expected.items())
    if isinstance(expected, list):
        return (isinstance(actual, list) and len(actual) == len(expected)
                and all(like(a, e) for a, e in zip(actual, expected)))
    if number(actual) and number(expected):
        return actual == expected
    return type(actual) is type(expected) and actual == expected


def number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def holds(actual, op, text):
    """Whether the condition holds; raises ValueError for a VALUE the operator cannot read."""
    if actual is MISSING:
        return False
    if op == "is":
        return actual == text
    if op == "is-not":
        return actual != text
    if op in ("eq", "ne", "like", "each"):
        expected = json.loads(text)
        if op == "each":
            return isinstance(actual, list) and all(like(a, expected) and like(expected, a) for a in actual)
        same = like(actual, expected) and like(expected, actual)
        return like(actual, expected) if op == "like" else same if op == "eq" else not same
    if op in ("lt", "le", "gt", "ge"):
        bound = float(text)
        return number(actual) and {"lt": actual < bound, "le": actual <= bound,
                                   "gt": actual > bound, "ge": actual >= bound}[op]
    if op in ("has", "lacks"):
        found = text in actual if isinstance(actual, (str, list, dict)) else False
        return found if op == "has" else not found
    if op == "starts":
        return isinstance(actual, str) and actual.startswith(text)
    if op == "ends":
        return isinstance(actual, str) and actual.endswith(text)
    if op == "bits":
        mask = int(text, 0)
        return number(actual) and int(actual) & mask == mask
    if op == "len":
        return isinstance(actual, (list, str, dict)) and len(actual) == int(text)
    raise ValueError(f"unknown operator {op!r}")


def expect(label, output, conditions):
    if len(conditions) % 3:
        print(f"{label}: conditions are PATH OP VALUE triples, got {conditions!r}", file=sys.stderr)
        return 1
    try:
        document = json.loads(output)
    except ValueError:
        print(f"{label}: not JSON: {output!r}", file=sys.stderr)
        return 1
    for i in range(0, len(conditions), 3):
        path, op, text = conditions[i:i + 3]
        actual = walk(document, path)
        try:
            ok = holds(actual, op, text)
        except (ValueError, TypeError) as error:
            print(f"{label}: cannot check {path} {op} {text!r}: {error}", file=sys.stderr)
            return 1
        if not ok:
            shown = "nothing" if actual is MISSING else as_text(actual)
            print(f"{label}: expected {path or 'the document'} {op} {text}, found {shown}\n  in {output}",
                  file=sys.stderr)
            return 1
    detail = ""
    if isinstance(document, dict) and "elapsedMs" in document:
        detail = f" ({document.get('reason') or document.get('message')}, {document['elapsedMs']} ms)"
    print(f"{label}: ok{detail}")
    return 0


def get(output, path):
    try:
        value = walk(json.loads(output), path)
    except ValueError:
        print(f"not JSON: {output!r}", file=sys.stderr)
        return 1
    if value is MISSING:
        print(f"nothing at {path} in {output}", file=sys.stderr)
        return 1
    print(as_text(value))
    return 0


def shell_name(prefix, key):
    return prefix + re.sub(r"([a-z0-9])([A-Z])", r"\1_\2", key).upper()


def shell_vars(file, assignments):
    with open(file, encoding="utf-8") as f:
        document = json.load(f)
    out = []
    for assignment in assignments:
        name, _, path = assignment.partition("=")
        value = walk(document, path)
        if value is MISSING or (name.endswith("*") and not isinstance(value, dict)):
            print(f"{file}: nothing at {path}", file=sys.stderr)
            return 1
        pairs = [(shell_name(name[:-1], k), v) for k, v in value.items()] if name.endswith("*") else [(name, value)]
        out += [part for n, v in pairs for part in (n, as_text(v))]
    sys.stdout.write("".join(part + "\0" for part in out))
    return 0


if __name__ == "__main__":
    mode = sys.argv[1] if len(sys.argv) > 1 else ""
    if mode == "expect" and len(sys.argv) >= 4:
        sys.exit(expect(sys.argv[2], sys.argv[3], sys.argv[4:]))
    if mode == "get" and len(sys.argv) == 4:
        sys.exit(get(sys.argv[2], sys.argv[3]))
    if mode == "vars" and len(sys.argv) >= 3:
        sys.exit(shell_vars(sys.argv[2], sys.argv[3:]))
    print(__doc__, file=sys.stderr)
    sys.exit(2)
