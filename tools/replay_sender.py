#!/usr/bin/env python3
"""Replay sender: plays a synthetic race over both telemetry feeds.

It stands where the outside telemetry script stands, so the app can be run and demonstrated on a
machine without the simulator. Two UDP feeds leave it, built from one simulated race so they agree
with each other:

  * the overlay feed (default port 5005): one text record per tick, 52 core fields separated by ","
    then one "|"-separated group of 10 fields per driver, groups separated by ";";
  * the crew feed (default port 5006): one JSON object per tick with the race state and a driver
    list text (entries separated by ";", fields by "|").

The race: 20 or more cars on one track, laps with sector and lap times, fuel burn and one pit stop
with a refuel for the player, tyre temperatures, G-forces, cars alongside, position changes,
incidents, and the flags green, yellow (a caution period), white and checkered. With --loop (the
default when started by the app) a new session starts after the checkered flag, so the lap number
goes back to 1.

The app starts the script without arguments; the environment variables GRIDHAWK_REPLAY_RATE,
GRIDHAWK_REPLAY_LAPS, GRIDHAWK_REPLAY_CARS and GRIDHAWK_REPLAY_TIME_SCALE give the defaults of the
options below. Only the Python 3 standard library is used.

SIGTERM or SIGINT ends it cleanly: the record being sent is finished, then the summary line gives
the exact number of datagrams sent on each feed (a soak compares them with what arrived).
"""

import argparse
import json
import math
import os
import random
import signal
import socket
import sys
import time

TRACK_NAME = "Road Atlanta"
TRACK_LENGTH_M = 4088.0
MAX_RATE = 360

FIRST_NAMES = ["Sam", "Ana", "Lee", "Kai", "Noor", "Ivo", "Mara", "Tomas", "Jun", "Elif", "Ravi", "Zoe",
               "Omar", "Lena", "Felix", "Ines", "Milo", "Yara", "Nils", "Dara", "Hugo", "Sofia", "Aron",
               "Keira", "Theo", "Lucia", "Emil", "Priya", "Otto", "Rina", "Pavel", "Maya", "Leon", "Ida"]
LAST_NAMES = ["Rivera", "Okafor", "Lindqvist", "Moreau", "Tanaka", "Haddad", "Novak", "Brennan",
              "Ferreira", "Kowalski", "Achterberg", "Sato", "Delgado", "Whitlock", "Marsh", "Iyer",
              "Castellano", "Berg", "Quinn", "Varga", "Oduya", "Hollis", "Strand", "Yilmaz"]
CARS = ["Mazda MX-5 Cup", "Porsche 911 GT3 R", "BMW M4 GT3", "Ferrari 296 GT3", "Audi R8 LMS GT3",
        "Ford Mustang GT3", "Toyota GR86"]
LICENSES = ["A", "B", "C", "D", "R"]

# Corners as (lap fraction, sharpness 0..1, direction): the speed dips and the lateral G follow them.
CORNERS = [(0.06, 0.55, 1), (0.14, 0.8, -1), (0.21, 0.35, 1), (0.33, 0.6, -1), (0.42, 0.25, 1),
           (0.55, 0.9, 1), (0.68, 0.45, -1), (0.80, 0.7, 1), (0.93, 0.5, -1)]

# Session flag bits of the simulator.
CHECKERED, WHITE, GREEN, YELLOW = 0x1, 0x2, 0x4, 0x8
ONE_LAP_TO_GREEN, CAUTION, CAUTION_WAVING = 0x200, 0x4000, 0x8000
# Spotter values and pace modes.
CLEAR, CAR_LEFT, CAR_RIGHT, CAR_LEFT_RIGHT = 1, 2, 3, 4
SINGLE_FILE_START, SINGLE_FILE_RESTART, NOT_PACING = 0, 2, 4

TANK_LITRES = 60.0

# The player's car: how hard it brakes and accelerates (mph per second) and how long a lap is, so
# the driver brakes early enough for each corner ahead.
BRAKE_MPH_S = 24.0   # about 1.1 g
ACCEL_MPH_S = 11.0   # about 0.5 g
TRACK_MILES = 2.54
LOOKAHEAD_STEPS = 20
LOOKAHEAD_STEP = 0.005  # lap fractions: a tenth of a lap ahead in all


def corner_profile(pct):
    """Speed factor (0.35..1) and signed lateral G at a lap fraction."""
    factor = 1.0
    lateral = 0.0
    for at, sharpness, direction in CORNERS:
        d = (pct - at + 0.5) % 1.0 - 0.5
        w = math.exp(-(d / 0.018) ** 2)
        factor -= 0.6 * sharpness * w
        lateral += direction * sharpness * 2.6 * math.exp(-(d / 0.025) ** 2)
    return max(0.35, factor), lateral


def corner_speed(pct):
    """The speed (mph) a corner at this lap fraction can be taken at."""
    factor, _ = corner_profile(pct)
    return 40.0 + 115.0 * factor


def braking_target(pct):
    """The fastest speed now from which every corner in the next tenth of a lap can still be made."""
    best = corner_speed(pct)
    for k in range(1, LOOKAHEAD_STEPS + 1):
        ahead = k * LOOKAHEAD_STEP
        corner = corner_speed((pct + ahead) % 1.0)
        # v^2 = v_corner^2 + 2 a d, with a in mph per hour and d in miles.
        best = min(best, math.sqrt(corner * corner + 2.0 * BRAKE_MPH_S * 3600.0 * ahead * TRACK_MILES))
    return best


def pedals(speed_before, speed_after, dt):
    """Throttle and brake (0..1) consistent with the change of speed over dt."""
    rate = (speed_after - speed_before) / max(dt, 1e-6)
    if rate < -1.0:
        return 0.0, round(min(1.0, -rate / BRAKE_MPH_S), 3)
    # Holding a speed still takes some throttle; accelerating takes more.
    cruise = 0.25 + 0.2 * min(1.0, speed_after / 150.0) if speed_after > 0.5 else 0.0
    return round(min(1.0, cruise + max(0.0, rate) / ACCEL_MPH_S), 3), 0.0


class Car:
    def __init__(self, index, name, car, base_lap, rng):
        self.index = index
        self.name = name
        self.car = car
        self.base_lap = base_lap
        self.license = rng.choice(LICENSES)
        self.safety = "%.2f" % rng.uniform(1.5, 4.99)
        self.irating = str(rng.randint(900, 4800))
        self.laps_done = 0
        self.pct = 0.0
        self.lap_elapsed = 0.0
        self.last_lap = -1.0
        self.best_lap = -1.0
        self.in_pit = False
        self.pit_time_left = 0.0
        self.finished = False
        self.pace = 1.0 + rng.uniform(-0.004, 0.004)

    @property
    def distance(self):
        return self.laps_done + self.pct


class Race:
    def __init__(self, cars, laps, seed, player_name):
        self.rng = random.Random(seed)
        self.total_laps = laps
        self.player_name = player_name
        self.cars = []
        names = set()
        for i in range(cars):
            if i == 0:
                name = player_name
            else:
                while True:
                    name = "%s %s" % (self.rng.choice(FIRST_NAMES), self.rng.choice(LAST_NAMES))
                    if name not in names and name != player_name:
                        break
            names.add(name)
            base = 89.0 + i * 0.09 + self.rng.uniform(-0.6, 0.6)
            self.cars.append(Car(i, name, CARS[0] if i % 3 else self.rng.choice(CARS), base, self.rng))
        self.player = self.cars[0]
        # The player starts mid-field so that positions change.
        self.grid = list(self.cars[1:])
        self.grid.insert(min(len(self.grid), cars // 2), self.player)
        for slot, car in enumerate(self.grid):
            car.pct = 1.0 - 0.004 * (slot + 1)
            car.laps_done = -1
        self.time = 0.0
        self.start_time = 6.0
        self.caution_lap = max(2, laps // 3)
        self.caution_from = None
        self.caution_until = None
        self.restart_green_until = None
        self.pit_lap = max(2, laps // 2 + 1)
        self.pitted = False
        self.fuel_pct = 100.0
        self.fuel_burn_per_lap = 100.0 / (laps * 0.8)  # one stop needed
        self.tyre_temps = [150.0, 150.0, 150.0, 150.0]
        self.incidents = 0
        self.sector_times = [0.0, 0.0, 0.0]
        self.last_sectors = [0.0, 0.0, 0.0]
        self.best_sectors = [0.0, 0.0, 0.0]
        self.sector_start = 0.0
        self.checkered_at = None
        self.speed_mph = 0.0
        self.rpm = 900
        self.gear = "N"
        self.throttle = 0.0
        self.brake = 0.0
        self.lat_g = 0.0
        self.long_g = 0.0
        self.vert_g = 1.0
        self.prev_speed = 0.0
        self.incident_plan = {(2, 0.3): 1, (5, 0.55): 4}
        self.done_incidents = set()
        self.lap_distance_log = []

    # ---- race control
    def phase(self):
        if self.time < self.start_time:
            return "pacing"
        if self.checkered_at is not None:
            return "checkered"
        if self.caution_from is not None and self.caution_until is not None and \
                self.caution_from <= self.time < self.caution_until:
            return "caution"
        return "racing"

    def leader(self):
        return max(self.cars, key=lambda c: c.distance)

    def session_flags(self):
        phase = self.phase()
        if phase == "pacing":
            return ONE_LAP_TO_GREEN
        if phase == "checkered":
            return CHECKERED
        if phase == "caution":
            flags = YELLOW | CAUTION
            if self.time - self.caution_from < 5.0:
                flags |= CAUTION_WAVING
            return flags
        flags = 0
        if self.time - self.start_time < 8.0 or (self.restart_green_until and self.time < self.restart_green_until):
            flags |= GREEN
        if self.leader().laps_done >= self.total_laps - 1:
            flags |= WHITE
        return flags

    def pace_mode(self):
        phase = self.phase()
        if phase == "pacing":
            return SINGLE_FILE_START
        if phase == "caution":
            return SINGLE_FILE_RESTART
        return NOT_PACING

    # ---- simulation
    def step(self, dt):
        self.time += dt
        phase = self.phase()
        leader = self.leader()
        if self.caution_from is None and leader.laps_done >= self.caution_lap and leader.pct > 0.4:
            self.caution_from = self.time
            self.caution_until = self.time + 25.0
            self.restart_green_until = self.caution_until + 5.0
        for car in self.cars:
            self.advance_car(car, dt, phase)
        if self.checkered_at is None and leader.laps_done >= self.total_laps:
            self.checkered_at = self.time
        self.update_player_dynamics(dt, phase)

    def advance_car(self, car, dt, phase):
        if car.finished:
            return
        factor, _ = corner_profile(car.pct)
        lap_time = car.base_lap * car.pace
        if phase == "pacing":
            speed_factor = 0.45
        elif phase == "caution":
            speed_factor = 0.55
        else:
            speed_factor = 1.0
        if car.in_pit:
            car.pit_time_left -= dt
            if car.pit_time_left <= 0:
                car.in_pit = False
            speed_factor = 0.12 if car.pit_time_left > 0 else speed_factor
        noise = 1.0 + self.rng.uniform(-0.02, 0.02)
        dpct = dt / lap_time * speed_factor * noise * (0.6 + 0.4 * factor) / 0.86
        car.pct += dpct
        car.lap_elapsed += dt
        if car is self.player:
            self.track_sectors(car)
        if car.pct >= 1.0:
            car.pct -= 1.0
            car.laps_done += 1
            if car.laps_done >= 1:
                car.last_lap = round(car.lap_elapsed, 3)
                if car.best_lap < 0 or car.last_lap < car.best_lap:
                    car.best_lap = car.last_lap
            car.lap_elapsed = 0.0
            if car is self.player:
                self.on_player_lap()
            if self.checkered_at is not None or car.laps_done >= self.total_laps:
                car.finished = car.laps_done >= self.total_laps or self.checkered_at is not None
        # The player takes one stop for fuel and tyres; a few others stop as well.
        if not car.in_pit and car.laps_done == self.pit_lap and 0.9 < car.pct < 0.95:
            if car is self.player and not self.pitted:
                self.pitted = True
                car.in_pit = True
                car.pit_time_left = 22.0
            elif car is not self.player and car.index % 5 == 0 and car.pit_time_left == 0:
                car.in_pit = True
                car.pit_time_left = 20.0 + car.index % 3
        if phase == "pacing":
            car.lap_elapsed = 0.0  # lap times count from the green flag

    def track_sectors(self, car):
        """Splits at a third and two thirds of the lap."""
        sector = min(2, int(car.pct * 3))
        if sector >= 1 and self.sector_times[0] == 0.0:
            self.sector_times[0] = round(car.lap_elapsed, 3)
        if sector >= 2 and self.sector_times[1] == 0.0:
            self.sector_times[1] = round(car.lap_elapsed - self.sector_times[0], 3)

    def on_player_lap(self):
        car = self.player
        if car.laps_done >= 1 and self.sector_times[0] > 0 and self.sector_times[1] > 0:
            s3 = round(car.last_lap - self.sector_times[0] - self.sector_times[1], 3)
            self.last_sectors = [self.sector_times[0], self.sector_times[1], s3]
            for i in range(3):
                if self.best_sectors[i] == 0.0 or self.last_sectors[i] < self.best_sectors[i]:
                    self.best_sectors[i] = self.last_sectors[i]
        self.sector_times = [0.0, 0.0, 0.0]
        if car.laps_done >= 1:
            print("🏁 lap %d done in %.3f s, P%d, fuel %.1f%%" % (car.laps_done, car.last_lap,
                                                                  self.position_of(car), self.fuel_pct), flush=True)

    def update_player_dynamics(self, dt, phase):
        car = self.player
        factor, lateral = corner_profile(car.pct)
        if car.in_pit:
            target = 45.0 if car.pit_time_left > 4 else 10.0
            if 4 < car.pit_time_left < 12:
                target = 0.0
                self.fuel_pct = min(100.0, self.fuel_pct + 9.0 * dt)
                self.tyre_temps = [max(t - 6.0 * dt, 120.0) for t in self.tyre_temps]
        elif phase == "pacing":
            target = 55.0
        elif phase == "caution":
            target = 70.0
        elif car.finished:
            target = 60.0
        else:
            target = braking_target(car.pct)
        change = target - self.speed_mph
        speed = self.speed_mph + max(-BRAKE_MPH_S * dt, min(ACCEL_MPH_S * dt, change))
        accel = (speed - self.speed_mph) / max(dt, 1e-6) * 0.0456  # mph/s to g
        self.throttle, self.brake = pedals(self.speed_mph, speed, dt)
        self.speed_mph = max(0.0, speed)
        self.long_g = round(max(-3.5, min(1.2, accel)), 3)
        self.lat_g = round(lateral * (self.speed_mph / 120.0) ** 2 + self.rng.uniform(-0.05, 0.05), 3)
        self.vert_g = round(1.0 + self.rng.uniform(-0.15, 0.15), 3)
        gears = [(0, "N"), (1, "1"), (35, "2"), (55, "3"), (75, "4"), (100, "5"), (125, "6")]
        gear_index = 0
        for i, (threshold, _) in enumerate(gears):
            if self.speed_mph >= threshold:
                gear_index = i
        self.gear = gears[gear_index][1] if self.speed_mph > 0.5 else "N"
        low = gears[gear_index][0]
        high = gears[gear_index + 1][0] if gear_index + 1 < len(gears) else 150
        span = max(1.0, high - low)
        self.rpm = int(3500 + 5200 * (self.speed_mph - low) / span) if self.gear != "N" else 900
        self.rpm = max(900, min(8600, self.rpm))
        if not car.in_pit and phase in ("racing", "caution"):
            burn = self.fuel_burn_per_lap * dt / car.base_lap * (0.5 + 0.5 * factor)
            self.fuel_pct = max(0.0, self.fuel_pct - burn)
        load = abs(self.lat_g) + abs(self.long_g)
        for i in range(4):
            heat = 2.2 * load * (1.2 if i < 2 else 1.0)
            self.tyre_temps[i] += (heat - 0.05 * (self.tyre_temps[i] - 140.0)) * dt
            self.tyre_temps[i] = max(80.0, min(260.0, self.tyre_temps[i]))
        for (lap, at), count in self.incident_plan.items():
            if (lap, at) not in self.done_incidents and car.laps_done == lap and car.pct >= at:
                self.done_incidents.add((lap, at))
                self.incidents += count
                print("⚠️ incident: +%dx (total %d)" % (count, self.incidents), flush=True)

    # ---- views
    def standings(self):
        ordered = sorted(self.cars, key=lambda c: c.distance, reverse=True)
        return ordered

    def position_of(self, car):
        return self.standings().index(car) + 1

    def alongside(self):
        me = self.player
        left = right = False
        for car in self.cars:
            if car is me:
                continue
            d = (car.distance - me.distance) % 1.0
            d = d - 1.0 if d > 0.5 else d
            if abs(d) < 0.0012:
                if car.index % 2:
                    left = True
                else:
                    right = True
        if left and right:
            return CAR_LEFT_RIGHT
        if left:
            return CAR_LEFT
        if right:
            return CAR_RIGHT
        return CLEAR

    def gaps(self):
        """Seconds behind the leader per car, by the distance and the car's pace."""
        ordered = self.standings()
        leader = ordered[0]
        result = {}
        for car in ordered:
            result[car.name] = max(0.0, (leader.distance - car.distance) * car.base_lap)
        return ordered, result

    def laps_text(self):
        return "%d/%d" % (max(1, self.player.laps_done + 1), self.total_laps)

    def live_delta(self):
        me = self.player
        if me.best_lap <= 0:
            return 0.0
        return round(me.lap_elapsed - me.best_lap * me.pct, 3)

    def overlay_record(self):
        me = self.player
        core = [
            "%.1f" % self.speed_mph, str(self.rpm), self.gear, "%.2f" % self.fuel_pct, TRACK_NAME,
            "%.3f" % self.throttle, "%.3f" % self.brake, str(self.incidents), "%.3f" % me.best_lap,
            "8600", "8200", "900", "B", "3.12", "2250", str(self.alongside()),
            "%.1f" % self.tyre_temps[0], "%.1f" % self.tyre_temps[1], "%.1f" % self.tyre_temps[2],
            "%.1f" % self.tyre_temps[3], "%.3f" % self.live_delta(), str(self.position_of(me)),
            self.laps_text(), me.name, "%.3f" % me.last_lap, "true" if me.in_pit else "false",
            "%.3f" % (self.lat_g * 9.81), "%.3f" % (self.long_g * 9.81), "%.3f" % (self.vert_g * 9.81),
            "%.3f" % (self.lat_g * 0.15), "%.3f" % min(1.0, abs(self.lat_g) / 3.0),
            "%.6f" % (34.1494 + 0.004 * math.sin(2 * math.pi * me.pct)),
            "%.6f" % (-83.8149 + 0.004 * math.cos(2 * math.pi * me.pct)), "%.1f" % (260 + 8 * math.sin(2 * math.pi * me.pct)),
            "%.3f" % self.lat_g, "%.3f" % self.long_g, "%.3f" % self.vert_g,
            "36.5", "24.0", "48", "3.2", "100", "1", "1", "0", str(self.session_flags()),
            "%.3f" % self.last_sectors[0], "%.3f" % self.last_sectors[1], "%.3f" % self.last_sectors[2],
            "%.3f" % self.best_sectors[0], "%.3f" % self.best_sectors[1], "%.3f" % self.best_sectors[2],
        ]
        assert len(core) == 52
        groups = [",".join(core)]
        for pos, car in enumerate(self.standings(), start=1):
            groups.append("|".join([car.name, car.car, str(pos), "%.3f" % car.best_lap, car.license, car.safety,
                                    car.irating, "%.3f" % car.last_lap, "%.4f" % car.pct,
                                    "true" if car.in_pit else "false"]))
        return ";".join(groups)

    def crew_packet(self):
        me = self.player
        ordered, gap_to_leader = self.gaps()
        entries = []
        for pos, car in enumerate(ordered, start=1):
            entries.append("|".join([car.name, "P%d" % pos, "%.3f" % car.last_lap, "%s %s" % (car.license, car.safety),
                                     car.irating, "+%.2fs" % gap_to_leader[car.name]]))
        my_index = ordered.index(me)
        my_gap = gap_to_leader[me.name]
        gap_ahead = my_gap - gap_to_leader[ordered[my_index - 1].name] if my_index > 0 else -1.0
        gap_behind = gap_to_leader[ordered[my_index + 1].name] - my_gap if my_index + 1 < len(ordered) else -1.0
        phase = self.phase()
        remaining = max(0, self.total_laps - max(0, me.laps_done))
        warnings = []
        if self.fuel_pct < 8.0:
            warnings.append("fuelPressureWarning")
        return {
            "LapLastLapTime": float(me.last_lap),
            "IncidentCount": self.incidents,
            "SessionFlags": self.session_flags(),
            "SpeedMPH": round(self.speed_mph, 2),
            "Gear": 0 if self.gear == "N" else int(self.gear),
            "FuelLevel": round(self.fuel_pct / 100.0 * TANK_LITRES, 3),
            "CarName": me.car,
            "SessionType": "Race",
            "SessionState": "Checkered" if phase == "checkered" else ("GetInCar" if phase == "pacing" else "Racing"),
            "LapDeltaToBest": self.live_delta() if me.best_lap > 0 else -1.0,
            "LapDeltaToLast": round(me.lap_elapsed - me.last_lap * me.pct, 3) if me.last_lap > 0 else -1.0,
            "SteeringTorquePct": round(min(1.0, abs(self.lat_g) / 3.0), 3),
            "Throttle": self.throttle,
            "Brake": self.brake,
            "VertAccel": round(self.vert_g * 9.81, 3),
            "FuelUsePerHour": round(self.fuel_burn_per_lap / 100.0 * TANK_LITRES * 3600.0 / me.base_lap, 2),
            "FuelLevelPct": round(self.fuel_pct, 2),
            "TireSetsUsed": 1 if self.pitted else 0,
            "TireSetsAvailable": 4 if self.pitted else 5,
            "PitRepairLeft": 0,
            "OptRepairLeft": 0,
            "TrackTemp": 36.5,
            "TrackWetness": 1.0,
            "AirTemp": 24.0,
            "WindVel": 3.2,
            "MyIncidentCount": self.incidents,
            "TowTime": 0.0,
            "SessionTimeRemaining": round(max(0.0, (self.total_laps - me.distance) * me.base_lap), 1),
            "WeatherDeclaredWet": False,
            "EngineWarnings": warnings,
            "Drivers": ";".join(entries),
            "GapAhead": round(gap_ahead, 3),
            "GapBehind": round(gap_behind, 3),
            "CarLeftRight": self.alongside(),
            "PaceMode": self.pace_mode(),
            "CurrentPosition": self.position_of(me),
            "IsInGarage": False,
            "IsOnTrack": not me.in_pit,
            "OnPitRoad": me.in_pit,
            "PitstopActive": me.in_pit and 4 < me.pit_time_left < 12,
            "SessionLapsRemainEx": remaining,
            "SessionLapsTotal": self.total_laps,
            "TrackName": TRACK_NAME,
        }

    def session_over(self):
        return self.checkered_at is not None and self.time - self.checkered_at > 20.0


def env_default(name, fallback, kind):
    value = os.environ.get(name)
    if value is None or value == "":
        return fallback
    try:
        return kind(value)
    except ValueError:
        return fallback


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", default="127.0.0.1", help="where both feeds go (default 127.0.0.1)")
    parser.add_argument("--overlay-port", type=int, default=env_default("GRIDHAWK_REPLAY_OVERLAY_PORT", 5005, int))
    parser.add_argument("--crew-port", type=int, default=env_default("GRIDHAWK_REPLAY_CREW_PORT", 5006, int))
    parser.add_argument("--rate", type=float, default=env_default("GRIDHAWK_REPLAY_RATE", 60.0, float),
                        help="records per second on each feed, 1 to %d (default 60)" % MAX_RATE)
    parser.add_argument("--cars", type=int, default=env_default("GRIDHAWK_REPLAY_CARS", 24, int))
    parser.add_argument("--laps", type=int, default=env_default("GRIDHAWK_REPLAY_LAPS", 12, int))
    parser.add_argument("--time-scale", type=float, default=env_default("GRIDHAWK_REPLAY_TIME_SCALE", 1.0, float),
                        help="race seconds per wall-clock second (default 1)")
    parser.add_argument("--driver", default=os.environ.get("GRIDHAWK_REPLAY_DRIVER", "Sam Rivera"))
    parser.add_argument("--seed", type=int, default=20261214)
    parser.add_argument("--duration", type=float, default=0.0, help="stop after this many seconds (0: no limit)")
    parser.add_argument("--count", type=int, default=0, help="stop after this many records per feed (0: no limit)")
    parser.add_argument("--no-crew", action="store_true", help="send only the overlay feed")
    parser.add_argument("--no-loop", action="store_true", help="stop after the checkered flag")
    parser.add_argument("--quiet", action="store_true", help="print only the summary")
    args = parser.parse_args(argv)
    if not 1 <= args.rate <= MAX_RATE:
        parser.error("--rate must be between 1 and %d" % MAX_RATE)
    if args.cars < 2 or args.cars > 64:
        parser.error("--cars must be between 2 and 64")
    if args.laps < 3:
        parser.error("--laps must be at least 3")
    if args.time_scale <= 0:
        parser.error("--time-scale must be positive")
    return args


class StopRequest:
    """Set by SIGTERM or SIGINT; the send loop checks it between records, so every count is exact."""

    def __init__(self):
        self.requested = False

    def __call__(self, signum, frame):
        self.requested = True


def main(argv):
    args = parse_args(argv)
    stop = StopRequest()
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    overlay_target = (args.host, args.overlay_port)
    crew_target = (args.host, args.crew_port)
    session = 1
    race = Race(args.cars, args.laps, args.seed, args.driver)
    interval = 1.0 / args.rate
    sent_overlay = sent_crew = send_errors = 0
    started = time.monotonic()
    next_tick = started
    last_report = started
    if not args.quiet:
        print("🏎️ replay sender: %d cars, %d laps at %s, %.0f records/s to %s:%d and :%d" % (
            args.cars, args.laps, TRACK_NAME, args.rate, args.host, args.overlay_port, args.crew_port), flush=True)
    try:
        while not stop.requested:
            now = time.monotonic()
            if args.duration and now - started >= args.duration:
                break
            if args.count and sent_overlay >= args.count:
                break
            race.step(interval * args.time_scale)
            try:
                sock.sendto(race.overlay_record().encode("utf-8"), overlay_target)
                sent_overlay += 1
                if not args.no_crew:
                    sock.sendto(json.dumps(race.crew_packet(), ensure_ascii=False).encode("utf-8"), crew_target)
                    sent_crew += 1
            except OSError:
                # Nobody listening yet (the app binds a moment after it starts us): keep the race going.
                send_errors += 1
            if race.session_over():
                if args.no_loop:
                    break
                session += 1
                race = Race(args.cars, args.laps, args.seed + session, args.driver)
                if not args.quiet:
                    print("🔁 new session %d" % session, flush=True)
            if not args.quiet and now - last_report >= 10.0:
                rate = sent_overlay / max(1e-6, now - started)
                print("📤 sent %d records (%.1f/s), crew %d, lap %s, P%d, flags 0x%X" % (
                    sent_overlay, rate, sent_crew, race.laps_text(), race.position_of(race.player),
                    race.session_flags()), flush=True)
                last_report = now
            next_tick += interval
            delay = next_tick - time.monotonic()
            if delay > 0 and not stop.requested:
                time.sleep(delay)
            elif delay < -0.25:
                next_tick = time.monotonic()  # fell far behind: do not burst to catch up
    except KeyboardInterrupt:
        pass
    elapsed = time.monotonic() - started
    print("✅ replay sender done: overlay=%d crew=%d errors=%d seconds=%.3f" % (
        sent_overlay, sent_crew, send_errors, elapsed), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
