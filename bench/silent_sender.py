#!/usr/bin/env python3
"""Stands where the telemetry script stands and sends nothing: a bench run with it has no record
to measure and must say so instead of printing figures of an idle page."""
import time

time.sleep(120)
