#!/usr/bin/env python3
"""The handling table of docs/driving.md, measured headless by the game itself.

Writes small scenarios (a long flat road, a bare car with a car file's tuning) into a temporary
folder, runs `hazardrun --scenario` on each, reads the `report` lines and prints the table as
Markdown:

    python3 bench/vehicle/handling_table.py build/release/app/hazardrun

- heading change of car 0 (Runner) after holding A for 0.25 / 0.5 / 1 s at 10 / 20 / 30 m/s, read
  0.5 s after the key is let go (the wheels are straight again by then);
- the most it tilts (roll or pitch, degrees) when its front corner hits a barrel hurdle at 20 m/s;
- the time from being turned onto its roof on level 1 until it stands on its wheels again;
- top speed (30 s flat out) and the 0-100 km/h time of each car.
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CARS = ["car0", "car1", "car2", "car3"]

GROUND = {
    "scene": "Proving ground",
    "objects": [{"name": "Road", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 4000]}]}],
}


def car_prefab(car):
    return {"name": "Car", "tag": "Playercar", "layer": "Car", "components": [{"type": "VehicleController", "car": car}]}


def run(hazardrun, folder, name, steps):
    path = os.path.join(folder, name + ".json")
    with open(path, "w") as f:
        json.dump({"steps": steps}, f)
    out = subprocess.run([hazardrun, "--scenario", path, "--quiet"], capture_output=True, text=True, cwd=ROOT)
    if out.returncode != 0:
        sys.stderr.write(out.stdout + out.stderr)
        raise SystemExit("%s failed" % name)
    values = {}
    for line in out.stdout.splitlines():
        if line.startswith("report "):
            label, _, value = line[len("report "):].partition(": ")
            values.setdefault(label, []).append(json.loads(value))
    return values


def start(car="car0", z=-1900.0):
    return [
        {"load": {"file": "ground.json"}},
        {"spawn": {"file": car + ".json"}, "name": "Car", "position": [0, 0.6, z]},
        {"frames": 2},
    ]


def heading_delta(a, b):
    d = (b - a + 180.0) % 360.0 - 180.0
    return abs(d)


def main():
    hazardrun = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/release/app/hazardrun")
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "ground.json"), "w") as f:
            json.dump(GROUND, f)
        for car in CARS:
            with open(os.path.join(folder, car + ".json"), "w") as f:
                json.dump(car_prefab(car), f)

        print("| Key press | at 10 m/s | at 20 m/s | at 30 m/s |")
        print("|---|---|---|---|")
        rows = {}
        for speed in (10, 20, 30):
            for hold in (0.25, 0.5, 1.0):
                steps = start() + [
                    {"call": "/Car", "component": "VehicleController", "method": "set_max_speed", "arg": speed * 3.6 + 0.5},
                    {"keyboard": "w", "down": True},
                    {"until": {"speed": "/Car", "is": {"at_least": speed - 0.2}}, "timeout": 40},
                    {"seconds": 1},
                    {"report": {"heading": "/Car"}, "as": "before"},
                    {"keyboard": "a", "down": True},
                    {"seconds": hold},
                    {"keyboard": "a", "down": False},
                    {"seconds": 0.5},
                    {"report": {"heading": "/Car"}, "as": "after"},
                ]
                v = run(hazardrun, folder, "steer_%d_%s" % (speed, hold), steps)
                rows.setdefault(hold, []).append(heading_delta(v["before"][0], v["after"][0]))
        for hold in (0.25, 0.5, 1.0):
            print("| %s s | %s |" % (hold, " | ".join("%.0f°" % d for d in rows[hold])))
        print()

        # A barrel under the front left corner at 20 m/s.
        steps = start(z=-1900.0) + [
            {"call": "/Car", "component": "VehicleController", "method": "set_max_speed", "arg": 72.5},
            {"keyboard": "w", "down": True},
            # Put down just before the car gets there: a barrel left standing long enough topples and rolls.
            {"until": {"position": "/Car", "is": {"near": [0, 0.6, -1720], "within": 2}}, "timeout": 40},
            {"spawn": "setpieces/hurdle", "name": "Barrel", "position": [0.75, 0, -1705]},
            {"report": {"speed": "/Car"}, "as": "speed"},
        ]
        for _ in range(60):
            steps += [{"frames": 3}, {"report": {"tilt": "/Car"}, "as": "tilt"}]
        steps += [{"report": {"position": "/Barrel"}, "as": "barrel"}]
        v = run(hazardrun, folder, "hurdle", steps)
        print("Barrel hurdle hit at %.0f m/s with the front left corner: at most %.1f° of roll or pitch "
              "(the barrel ends up at %s)." % (v["speed"][0], max(v["tilt"]), [round(x) for x in v["barrel"][0]]))

        # Onto its roof on level 1: back on its wheels after ...
        steps = [
            {"set": {"ReSpawn": 1, "CurrentLevel": 0, "Mode": 0}},
            {"load": "GamePlay"},
            {"frames": 2},
            {"place": {"tag": "Playercar"}, "position": [0, 1.5, 40]},
            {"place": {"tag": "Playercar"}, "euler": [0, 0, 180]},
            {"report": {"clock": True}, "as": "flipped"},
            {"until": {"all": [{"tilt": {"tag": "Playercar"}, "is": {"below": 5}}, {"log": "car put back on the road"}]}, "timeout": 5},
            {"report": {"clock": True}, "as": "upright"},
            {"place": {"tag": "Playercar"}, "position": [2, 1.2, 60]},
            {"place": {"tag": "Playercar"}, "euler": [0, 0, 90]},
            {"report": {"clock": True}, "as": "flipped"},
            {"until": {"all": [{"tilt": {"tag": "Playercar"}, "is": {"below": 5}}, {"log_count": "car put back on the road", "is": 2}]}, "timeout": 5},
            {"report": {"clock": True}, "as": "upright"},
        ]
        v = run(hazardrun, folder, "flip", steps)
        print("Back on its wheels after being turned onto its roof: %.2f s; onto its side: %.2f s." %
              (v["upright"][0] - v["flipped"][0], v["upright"][1] - v["flipped"][1]))
        print()

        print("| Car | Top speed | 0-100 km/h |")
        print("|---|---|---|")
        for car in CARS:
            steps = start(car) + [
                {"report": {"clock": True}, "as": "go"},
                {"keyboard": "w", "down": True},
                {"until": {"speed": "/Car", "is": {"at_least": 100 / 3.6}}, "timeout": 40},
                {"report": {"clock": True}, "as": "hundred"},
                {"seconds": 30},
                {"report": {"speed": "/Car"}, "as": "top"},
            ]
            v = run(hazardrun, folder, "pace_" + car, steps)
            with open(os.path.join(ROOT, "content", "cars", car + ".json")) as f:
                name = json.load(f)["name"]
            print("| %s (%s) | %.0f km/h | %.1f s |" % (name, car, v["top"][0] * 3.6, v["hundred"][0] - v["go"][0]))


if __name__ == "__main__":
    main()
