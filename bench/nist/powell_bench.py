#!/usr/bin/env python3
"""NIST nonlinear least-squares problems minimised by Vorlane's Powell method
(derivative-free, as a minimiser of the sum of squares) beside Vorlane's
Levenberg-Marquardt, both run in the same session on the same model program.

A start is on target when the lowest RSS of the run agrees with the certified
RSS to RSS_DIGITS digits (LRE = -log10(|rss - cert| / cert), capped at 11);
"to target" is the number of model runs until the first run that does. The
model counts every run itself (evals.log), so both counts include all runs.

Usage: powell_bench.py --vorlane EXE --model EXE --data DIR [--problems A,B]
       [--difficulty Lower,Average] [--maxiter N] [--no-levmar] [--keep]
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

import nist_bench as nb

RSS_DIGITS = 6.0

# Settings a user would pick: Brent's line search with a tight tolerance (the
# default golden-section width of 1e-4 in step multiples is coarse for
# parameters of order 1e-4), a convergence value far below the smallest RSS,
# and no statistics afterwards.
POWELL_SECTIONS = """BeginPowellAlg
ConvergenceVal 1e-30
MaxIterations {maxiter}
EndPowellAlg
Begin1dSearch
1dSearchMethod Brent
1dSearchConvergeVal 1e-10
End1dSearch
BeginMathAndStats
NoStats
EndMathAndStats
"""


def rss_summary(d, evals):
    best = None
    target = None
    for k, (rss, _) in enumerate(evals):
        if best is None or rss < best:
            best = rss
        if target is None and on_target(d, rss):
            target = k + 1
    return {"runs": len(evals), "target": target, "rss": best,
            "ok": best is not None and on_target(d, best),
            "lre": None if d["residual_ss"] < nb.EXACT_RSS else
            (nb.lre(best, d["residual_ss"]) if best is not None else 0.0)}


def on_target(d, rss):
    if d["residual_ss"] < nb.EXACT_RSS:
        return rss < nb.EXACT_TOL
    return nb.lre(rss, d["residual_ss"]) >= RSS_DIGITS


def run_powell(d, start, args):
    work = tempfile.mkdtemp(prefix="vorlane-nist-powell-")
    try:
        with open(os.path.join(work, "data.txt"), "w") as f:
            for x, y in zip(d["x"], d["y"]):
                xs = x if isinstance(x, list) else [x]
                f.write(" ".join(repr(float(v)) for v in xs) + " " + repr(float(y)) + "\n")
        with open(os.path.join(work, "model.tpl"), "w") as f:
            f.write(d["name"].lower() + "\n" + " ".join(d["params"]) + "\n")
        shutil.copy(args.model, os.path.join(work, "nistmodel"))
        params = ""
        for i, p in enumerate(d["params"]):
            lo, hi = nb.bounds(d, i, "wide")
            params += "%s %r %r %r none none none\n" % (p, float(d[start][i]), lo, hi)
        obs = ""
        for i, y in enumerate(nb.responses(d)):
            obs += "y%d %r 1.0 model.out ; y%d 0 2 ' ' no A\n" % (i + 1, y, i + 1)
        with open(os.path.join(work, "vorIn.txt"), "w") as f:
            f.write("ProgramType powell\nObjectiveFunction wsse\n"
                    "ModelExecutable ./nistmodel\nNumDigitsOfPrecision 16\n"
                    "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\n"
                    "BeginParams\n" + params + "EndParams\n"
                    "BeginObservations\n" + obs + "EndObservations\n" +
                    POWELL_SECTIONS.format(maxiter=args.maxiter))
        proc = subprocess.run([args.vorlane], cwd=work, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=3600)
        evals = []
        logpath = os.path.join(work, "evals.log")
        if os.path.exists(logpath):
            with open(logpath) as f:
                for line in f:
                    w = [float(v) for v in line.split()]
                    evals.append((w[0], w[1:]))
        s = rss_summary(d, evals)
        s["status"] = proc.returncode
        return s
    finally:
        if args.keep:
            print("kept", work, file=sys.stderr)
        else:
            shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vorlane", required=True)
    ap.add_argument("--model", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--problems", default="")
    ap.add_argument("--difficulty", default="Lower,Average")
    ap.add_argument("--maxiter", type=int, default=100)
    ap.add_argument("--no-levmar", action="store_true")
    ap.add_argument("--keep", action="store_true")
    args = ap.parse_args()

    wanted = [p for p in args.problems.split(",") if p]
    levels = [w.strip().lower() for w in args.difficulty.split(",")]
    problems = []
    for name in sorted(os.listdir(args.data)):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(args.data, name)) as f:
            d = json.load(f)
        if wanted and d["name"] not in wanted:
            continue
        if not wanted and d["difficulty"].lower() not in levels:
            continue
        problems.append(d)

    # Levenberg-Marquardt with the settings of its own benchmark, judged by the
    # same RSS-only target.
    nb.on_target = lambda d, rss, params: on_target(d, rss)
    lm_args = argparse.Namespace(maxiter=200, settings="user", bounds="wide", keep=args.keep,
                                 vorlane=args.vorlane, model=args.model)
    print("Vorlane Powell (and Levenberg-Marquardt) on NIST problems, model run as an outside"
          " program")
    print("target: lowest RSS to %.0f digits of the certified RSS; Powell: Brent line search"
          " 1e-10, MaxIterations %d" % (RSS_DIGITS, args.maxiter))
    head = "%-9s %-7s %-5s | %-4s %5s %7s %7s" % ("problem", "level", "start", "ok", "RSS",
                                                  "runs", "target")
    if not args.no_levmar:
        head += " | %-4s %5s %7s %7s" % ("ok", "RSS", "runs", "target")
    print("%-23s | %-27s%s" % ("", "Powell", "" if args.no_levmar else " | Levenberg-Marquardt"))
    print(head)
    print("-" * len(head))
    n = p_ok = l_ok = 0
    for d in problems:
        for start in ("start1", "start2"):
            p = run_powell(d, start, args)
            n += 1
            p_ok += p["ok"]
            line = "%-9s %-7s %-5s | %-4s %5s %7d %7s" % (
                d["name"], d["difficulty"], start[-1], "yes" if p["ok"] else "NO",
                nb.fmt_lre(p["lre"]), p["runs"], p["target"] or "-")
            if not args.no_levmar:
                v = nb.run_vorlane(d, start, lm_args)
                l_ok += v["ok"]
                line += " | %-4s %5s %7d %7s" % ("yes" if v["ok"] else "NO",
                                                 nb.fmt_lre(v["rss_lre"]), v["runs"],
                                                 v["target"] or "-")
            if p["status"] != 0:
                line += "  (exit %d)" % p["status"]
            print(line)
            sys.stdout.flush()
    print()
    print("Powell on target: %d of %d starts" % (p_ok, n))
    if not args.no_levmar:
        print("Levenberg-Marquardt on target: %d of %d starts" % (l_ok, n))


if __name__ == "__main__":
    main()
