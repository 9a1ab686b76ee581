#!/usr/bin/env python3
"""NIST nonlinear least-squares problems calibrated by Vorlane's
Levenberg-Marquardt with the model run as an outside program, compared with
a reference least-squares solver (scipy least_squares, method "lm", forward
differences) on the number of model runs.

Every model run is counted by the model itself (it appends its RSS and
parameters to evals.log), and every call of the reference solver's residual
function is counted the same way, so both counts include the Jacobian runs.

Accuracy is counted in digits of agreement with the certified values:
LRE = -log10(|estimate - certified| / |certified|), capped at 11 (the
certified values carry 11 digits). "Runs to target" is the first run whose
RSS agrees to RSS_DIGITS digits and whose worst parameter agrees to
PARAM_DIGITS digits: the equal-accuracy count for both solvers.

Usage: nist_bench.py --vorlane EXE --model EXE --data DIR [--problems A,B]
       [--difficulty Lower,Average] [--maxiter N] [--settings user|defaults]
       [--bounds wide|sign] [--no-reference] [--keep]
"""
import argparse
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

RSS_DIGITS = 6.0
PARAM_DIGITS = 4.0
LRE_CAP = 11.0
# Below this certified RSS the fit is exact to roundoff and the RSS has no
# digits to compare (Lanczos1); such a run must only come out near exact.
EXACT_RSS = 1e-15
EXACT_TOL = 1e-18

# Settings a user would choose for these problems; the algorithm itself
# keeps its defaults (initial lambda, scale factor, move limit, lambda
# trials and the lambda-phi tests).
#  - The convergence value is tested against the absolute reduction of the
#    objective too, so it must lie far below the smallest RSS here (Lanczos1
#    is 1e-25): the start then ends when an iteration no longer improves.
#  - The defaults' range-relative increment of 1e-3 is far coarser than these
#    problems need; forward differences with a value-relative increment of
#    1e-8 match the reference solver's Jacobian.
#  - NoStats: the regression statistics after the calibration would add model
#    runs that the calibration does not need.
LEVMAR_SECTION = """BeginLevMar
AlgorithmConvergenceValue 1e-30
MaxIterations {maxiter}
EndLevMar
"""
# With --settings defaults both sections are left at their defaults, but for
# NoStats.
DEFAULT_STATS_SECTION = """BeginMathAndStats
NoStats
EndMathAndStats
"""
STATS_SECTION = """BeginMathAndStats
DiffType forward
DiffIncType value-relative
DiffIncrement 1e-8
NoStats
EndMathAndStats
"""


def lre(value, cert):
    if not math.isfinite(value):
        return 0.0
    if cert == 0.0:
        err = abs(value)
    else:
        err = abs(value - cert) / abs(cert)
    if err == 0.0:
        return LRE_CAP
    return max(0.0, min(LRE_CAP, -math.log10(err)))


def bounds(d, i, rule):
    """Bounds a user could set without knowing the answer, from the two
    starting values: "wide" is symmetric, two orders of magnitude beyond the
    larger start; "sign" is the same but keeps the sign that both starts
    share (a rate or a scale that a user knows to be positive)."""
    s1, s2 = d["start1"][i], d["start2"][i]
    m = max(abs(s1), abs(s2))
    if rule == "sign" and s1 > 0 and s2 > 0:
        return 0.0, 100.0 * m
    if rule == "sign" and s1 < 0 and s2 < 0:
        return -100.0 * m, 0.0
    return -100.0 * m, 100.0 * m


def accuracy(d, rss, params):
    """(RSS digits or None for an exact-fit problem, worst parameter digits)."""
    cert = d["certified_values"]
    worst = min(lre(p, c) for p, c in zip(params, cert))
    if d["residual_ss"] < EXACT_RSS:
        return None, worst
    return lre(rss, d["residual_ss"]), worst


def on_target(d, rss, params):
    r, p = accuracy(d, rss, params)
    rss_ok = (rss < EXACT_TOL) if r is None else (r >= RSS_DIGITS)
    return rss_ok and p >= PARAM_DIGITS


def summarise(d, evals):
    """evals: list of (rss, params) in run order. Returns a dict."""
    best = None
    target = None
    for k, (rss, params) in enumerate(evals):
        if best is None or rss < best[0]:
            best = (rss, params)
        if target is None and on_target(d, rss, params):
            target = k + 1
    r, p = accuracy(d, best[0], best[1]) if best else (0.0, 0.0)
    return {"runs": len(evals), "target": target, "rss": best[0] if best else float("nan"),
            "rss_lre": r, "par_lre": p, "ok": best is not None and on_target(d, *best)}


def responses(d):
    if d["name"] == "Nelson":
        return [math.log(v) for v in d["y"]]
    return list(d["y"])


def run_vorlane(d, start, args):
    work = tempfile.mkdtemp(prefix="vorlane-nist-")
    try:
        name = d["name"].lower()
        with open(os.path.join(work, "data.txt"), "w") as f:
            for x, y in zip(d["x"], d["y"]):
                xs = x if isinstance(x, list) else [x]
                f.write(" ".join(repr(float(v)) for v in xs) + " " + repr(float(y)) + "\n")
        with open(os.path.join(work, "model.tpl"), "w") as f:
            f.write(name + "\n" + " ".join(d["params"]) + "\n")
        shutil.copy(args.model, os.path.join(work, "nistmodel"))
        params = ""
        for i, p in enumerate(d["params"]):
            lo, hi = bounds(d, i, args.bounds)
            params += "%s %r %r %r none none none\n" % (p, float(d[start][i]), lo, hi)
        obs = ""
        for i, y in enumerate(responses(d)):
            obs += "y%d %r 1.0 model.out ; y%d 0 2 ' ' no A\n" % (i + 1, y, i + 1)
        with open(os.path.join(work, "vorIn.txt"), "w") as f:
            f.write("ProgramType levenberg-marquardt\nObjectiveFunction wsse\n"
                    "ModelExecutable ./nistmodel\nNumDigitsOfPrecision 16\n"
                    "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\n"
                    "BeginParams\n" + params + "EndParams\n"
                    "BeginObservations\n" + obs + "EndObservations\n" +
                    (LEVMAR_SECTION.format(maxiter=args.maxiter) + STATS_SECTION
                     if args.settings == "user" else DEFAULT_STATS_SECTION))
        proc = subprocess.run([args.vorlane], cwd=work, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=1800)
        evals = []
        logpath = os.path.join(work, "evals.log")
        if os.path.exists(logpath):
            with open(logpath) as f:
                for line in f:
                    w = [float(v) for v in line.split()]
                    evals.append((w[0], w[1:]))
        iters = None
        outpath = os.path.join(work, "VorOutput0.txt")
        if os.path.exists(outpath):
            with open(outpath) as f:
                for line in f:
                    if line.startswith("Actual Iterations :"):
                        iters = int(line.split(":")[1])
        s = summarise(d, evals)
        s["status"] = proc.returncode
        s["iters"] = iters
        return s
    finally:
        if args.keep:
            print("kept", work, file=sys.stderr)
        else:
            shutil.rmtree(work, ignore_errors=True)


def run_reference(d, start):
    import numpy as np
    from scipy.optimize import least_squares

    env = {k: getattr(np, k) for k in ("exp", "log", "sin", "cos", "sqrt")}
    env["atan"] = np.arctan
    env["pi"] = math.pi
    if d["name"] == "Nelson":
        xs = np.array(d["x"], dtype=float)
        env["x1"], env["x2"] = xs[:, 0], xs[:, 1]
    else:
        env["x"] = np.array(d["x"], dtype=float)
    y = np.array(responses(d), dtype=float)
    code = compile(d["expression"], d["name"], "eval")
    evals = []

    def fun(b):
        e = dict(env)
        e.update({p: float(v) for p, v in zip(d["params"], b)})
        with np.errstate(all="ignore"):
            r = y - eval(code, e)
        r = np.where(np.isfinite(r), r, 1e150)
        evals.append((float(np.dot(r, r)), [float(v) for v in b]))
        return r

    least_squares(fun, np.array(d[start], dtype=float), method="lm")
    return summarise(d, evals)


def fmt_lre(v):
    return "exact" if v is None else "%.1f" % v


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vorlane", required=True)
    ap.add_argument("--model", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--problems", default="")
    ap.add_argument("--difficulty", default="Lower,Average")
    ap.add_argument("--maxiter", type=int, default=200)
    ap.add_argument("--settings", choices=("user", "defaults"), default="user")
    ap.add_argument("--bounds", choices=("wide", "sign"), default="wide")
    ap.add_argument("--no-reference", action="store_true")
    ap.add_argument("--keep", action="store_true")
    args = ap.parse_args()

    reference = not args.no_reference
    if reference:
        try:
            import scipy  # noqa: F401
        except ImportError:
            print("scipy is not available: the reference columns are left out\n")
            reference = False

    order = ["Misra1a", "Chwirut2", "Chwirut1", "Lanczos3", "Gauss1", "Gauss2", "DanWood",
             "Misra1b", "Kirby2", "Hahn1", "Nelson", "MGH17", "Lanczos1", "Lanczos2", "Gauss3",
             "Misra1c", "Misra1d", "Roszman1", "ENSO", "MGH09", "Thurber", "BoxBOD", "Rat42",
             "MGH10", "Eckerle4", "Rat43", "Bennett5"]
    wanted = [p for p in args.problems.split(",") if p]
    levels = [w.strip().lower() for w in args.difficulty.split(",")]
    problems = []
    for name in order:
        path = os.path.join(args.data, name + ".json")
        if not os.path.exists(path):
            continue
        with open(path) as f:
            d = json.load(f)
        if wanted and name not in wanted:
            continue
        if not wanted and d["difficulty"].lower() not in levels:
            continue
        problems.append(d)

    print("Vorlane Levenberg-Marquardt on NIST problems (model run as an outside program)")
    print("target: RSS to %.0f digits and every estimate to %.0f digits; digits capped at %.0f"
          % (RSS_DIGITS, PARAM_DIGITS, LRE_CAP))
    print("settings: %s; bounds: %s" % (
        "defaults" if args.settings == "defaults" else
        "AlgorithmConvergenceValue 1e-30, MaxIterations %d, forward differences with"
        " value-relative increment 1e-8" % args.maxiter, args.bounds))
    print("runs = all model runs of the calibration; to target = runs until the first run on"
          " target\n")
    head = "%-9s %-7s %-5s | %-4s %5s %5s %6s %6s %5s" % (
        "problem", "level", "start", "ok", "RSS", "par", "runs", "target", "iters")
    if reference:
        head += " | %-4s %5s %5s %6s %6s" % ("ok", "RSS", "par", "runs", "target")
    print("%-23s | %-36s%s" % ("", "Vorlane", " | reference (scipy lm)" if reference else ""))
    print(head)
    print("-" * len(head))
    totals = {"vor": 0, "ref": 0, "pairs": 0, "vor_wins": 0, "vor_ok": 0, "ref_ok": 0, "n": 0}
    failures = []
    for d in problems:
        for start in ("start1", "start2"):
            v = run_vorlane(d, start, args)
            line = "%-9s %-7s %-5s | %-4s %5s %5.1f %6d %6s %5s" % (
                d["name"], d["difficulty"], start[-1], "yes" if v["ok"] else "NO",
                fmt_lre(v["rss_lre"]), v["par_lre"], v["runs"],
                v["target"] if v["target"] else "-", v["iters"] if v["iters"] else "?")
            totals["n"] += 1
            totals["vor_ok"] += v["ok"]
            if not v["ok"]:
                failures.append("%s start %s" % (d["name"], start[-1]))
            if reference:
                r = run_reference(d, start)
                line += " | %-4s %5s %5.1f %6d %6s" % (
                    "yes" if r["ok"] else "NO", fmt_lre(r["rss_lre"]), r["par_lre"], r["runs"],
                    r["target"] if r["target"] else "-")
                totals["ref_ok"] += r["ok"]
                if v["target"] and r["target"]:
                    totals["pairs"] += 1
                    totals["vor"] += v["target"]
                    totals["ref"] += r["target"]
                    totals["vor_wins"] += v["target"] <= r["target"]
            if v["status"] != 0:
                line += "  (exit %d)" % v["status"]
            print(line)
            sys.stdout.flush()
    print()
    print("Vorlane on target: %d of %d starts" % (totals["vor_ok"], totals["n"]))
    if failures:
        print("not on target: " + ", ".join(failures))
    if reference:
        print("reference on target: %d of %d starts" % (totals["ref_ok"], totals["n"]))
        if totals["pairs"]:
            print("both on target in %d starts: runs to target %d (Vorlane) vs %d (reference);"
                  " Vorlane used at most as many in %d of them"
                  % (totals["pairs"], totals["vor"], totals["ref"], totals["vor_wins"]))


if __name__ == "__main__":
    main()
