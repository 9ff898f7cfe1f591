#!/usr/bin/env python3
"""`tessarin check` written with the Python standard library: the same slot table, the
same parsing and the same output. The benchmark compares the tool's start against it."""
import sys

MAX_INT = 2**31 - 1

SLOTS = [
    ("APP_IPHONE_67", 'iPhone, großes Display (6,9")', [(1320, 2868), (1290, 2796), (1260, 2736)], False, True),
    ("APP_IPHONE_65", 'iPhone 6,5"', [(1284, 2778), (1242, 2688)], False, True),
    ("APP_IPHONE_61", 'iPhone, mittleres Display (6,1"/6,3")', [(1206, 2622), (1179, 2556), (1170, 2532)], True, True),
    ("APP_IPHONE_55", 'iPhone 5,5"', [(1242, 2208)], False, True),
    ("APP_IPHONE_DUO_OUTER", "iPhone Duo (Außendisplay)", [(1398, 2034)], False, False),
    ("APP_IPHONE_DUO_INNER", "iPhone Duo (Innendisplay)", [(2007, 2853)], False, False),
    ("APP_IPAD_PRO_3GEN_129", 'iPad 13"', [(2064, 2752), (2048, 2732)], True, True),
    ("APP_IPAD_PRO_3GEN_11", 'iPad 11"', [(1668, 2420), (1668, 2388)], False, True),
    ("APP_WATCH_SERIES_10", "Apple Watch (Series 10/11/12)", [(416, 496)], True, True),
    ("APP_WATCH_ULTRA", "Apple Watch Ultra", [(410, 502), (422, 514)], False, True),
    ("APP_WATCH_SERIES_7", "Apple Watch (Series 7/8/9)", [(396, 484)], False, True),
    ("APP_WATCH_SERIES_4", "Apple Watch (Series 4/5/6, SE)", [(368, 448)], False, True),
    ("APP_WATCH_SERIES_3", "Apple Watch (Series 1/2/3)", [(312, 390)], False, True),
    ("APP_DESKTOP", "Mac", [(1800, 2880), (1600, 2560), (900, 1440), (800, 1280)], False, True),
]


def device_class(asc_type):
    for word, name in (("IPHONE", "iPhone"), ("IPAD", "iPad"), ("DESKTOP", "Mac"),
                       ("WATCH", "Apple Watch"), ("TV", "Apple TV")):
        if word in asc_type:
            return name
    return asc_type


def value(key, args):
    if key in args:
        i = args.index(key)
        if i + 1 < len(args):
            return args[i + 1]
    return None


def integer(text):
    digits = text[1:] if text[:1] in "+-" else text
    if not digits or not all("0" <= c <= "9" for c in digits):
        return None
    number = int(text)
    return number if -MAX_INT - 1 <= number <= MAX_INT else None


def fail(message, code):
    sys.stderr.write("Fehler: " + message + "\n")
    sys.exit(code)


def main(args):
    size = value("--size", args)
    if size is None:
        fail("--size fehlt (z. B. --size 1320x2868)", 2)
    pieces = [p for p in size.lower().split("x") if p]
    numbers = [integer(p.strip()) for p in pieces]
    if len(numbers) != 2 or any(n is None or n <= 0 for n in numbers):
        fail("--size muss BxH sein, z. B. 1320x2868", 2)
    width, height = numbers
    short, long = min(width, height), max(width, height)
    given = "%d×%d" % (width, height)
    for asc_type, label, sizes, primary, uploadable in SLOTS:
        if (short, long) in sizes:
            print("%s: %s (%s), Klasse %s%s. %s." % (
                given, label, asc_type, device_class(asc_type), ", primär" if primary else "",
                "per API hochladbar" if uploadable else "nur manueller Web-Upload (API überspringt es)"))
            return 0
    print(given + ": passt in KEINEN akzeptierten ASC-Slot. Nutze eine Größe aus `tessarin specs`.")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
