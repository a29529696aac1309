# Reads an iCalendar file on standard input with python3-icalendar, as another calendar
# program would, and prints each event's parts one a line; exits 1 on anything it cannot read.
import sys

import icalendar


def iso(value):
    return value.isoformat() if hasattr(value, "isoformat") else str(value)


def main():
    calendar = icalendar.Calendar.from_ical(sys.stdin.buffer.read())
    problems = list(calendar.errors)
    for event in calendar.walk("VEVENT"):
        problems += event.errors
        parts = [str(event.get("SUMMARY")), "start " + iso(event.decoded("DTSTART"))]
        if "DTEND" in event:
            parts.append("end " + iso(event.decoded("DTEND")))
        if "RRULE" in event:
            parts.append("rule " + event["RRULE"].to_ical().decode())
        exdates = event.get("EXDATE")
        if exdates is not None:
            if not isinstance(exdates, list):
                exdates = [exdates]
            days = [iso(d.dt) for e in exdates for d in e.dts]
            parts.append("except " + ",".join(days))
        for alarm in event.walk("VALARM"):
            problems += alarm.errors
            trigger = alarm.decoded("TRIGGER")
            parts.append("alarm %s %s %d min" % (alarm["ACTION"], alarm["DESCRIPTION"],
                                                 trigger.total_seconds() // 60))
        for required in ("UID", "DTSTAMP"):
            if required not in event:
                problems.append("an event without " + required)
        print(" | ".join(parts))
    if problems:
        print("problems: %s" % problems, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
