#!/usr/bin/env python3
"""Writes a search results file for the tests and the benchmark, in the multi-part form (the
default) or the bracketed form, with every named section, an embedded enzymes file and
taxonomy file, and query sections with three ion series.

usage: make_results_file.py OUT [--bracketed] [--queries N] [--query-parts M] [--peaks N]
                                [--no-queries-key] [--long-line BYTES] [--ranks N]
                                [--proteins N] [--total-size BYTES]

--queries N        the header's "queries" value and, unless --query-parts says otherwise,
                   the number of query sections written
--peaks N          peaks in each query's "Ions1" (20 by default)
--long-line BYTES  query 1's "Ions2" and query 2's "Ions1" values are this long
--ranks N          each query gets N ranked peptide matches with protein lists (drawn from
                   --proteins accessions) and a "qmatch" value; without it every query has
                   no match
--proteins N       number of protein accessions the matches are drawn from (5000 by default)
--total-size BYTES pads the last line (without a final line feed) so that the file has
                   exactly this size
"""
import argparse
import random

BOUNDARY = "gc0p4Jq0M2Yt08jU534c0p"

ENZYME = "Title:Trypsin\nCleavage:KR\nRestrict:P\nCterm\n*\nTitle:Asp-N\nCleavage:D\nNterm\n*\n"
TAXONOMY = "Title:All entries\nInclude: 1\nExclude: 0\n*\nTitle:Mammals\nInclude: 40674\n*\n"


def ions(rng, peaks):
    return ",".join("%.3f:%.1f" % (100 + rng.random() * 1900, rng.random() * 10000) for _ in range(peaks))


def long_ions(length):
    item = "123.456:789.0,"
    text = item * (length // len(item) + 1)
    return text[:length]


RESIDUES = "ACDEFGHIKLMNPQRSTVWY"


def peptide_lines(rng, q, r, proteins):
    """One ranked match of query q: a tryptic-looking sequence in one to three proteins."""
    length = rng.randint(7, 20)
    sequence = "".join(rng.choice(RESIDUES) for _ in range(length - 1)) + rng.choice("KR")
    score = max(0.0, 80.0 - 7.0 * r + rng.random() * 5)
    entries = []
    terms = []
    for _ in range(rng.randint(1, 3)):
        start = rng.randint(1, 800)
        entries.append('"P%05d":0:%d:%d:1' % (rng.randint(1, proteins), start, start + length - 1))
        terms.append("K,A")
    line = "q%d_p%d=0,%.6f,%.6f,%d,%s,%d,%s,%.2f,0001002000000000000,0,0;%s" % (
        q, r, 100.0 * length, rng.random() * 0.02 - 0.01, rng.randint(3, 15), sequence, 20,
        "0" * (length + 2), score, ",".join(entries))
    return [line, "q%d_p%d_terms=%s" % (q, r, ":".join(terms))]


def sections(args):
    rng = random.Random(7)
    parts = []
    parts.append(("parameters", [
        "LICENSE=Test licence", "COM=generated search", "TOL=1.2", "TOLU=Da", "ITOL=0.6", "ITOLU=Da",
        "SEG=100", "PFA=1", "DB=SwissProt", "MODS=Carbamidomethyl (C)", "MASS=monoisotopic", "CLE=Trypsin",
        "FILE=peaks.mgf", "SEARCH=MIS", "USERNAME=tester", "USEREMAIL=tester@example.org", "CHARGE=2+",
        "REPORT=50", "FORMAT=Parvex generic", "IT_MODS=Oxidation (M)", "USER03=third field",
        "INTERNALS=0.0,700.0", "DECOY=On", "_zz_last=9", "_aa_first=1", "ERRORTOLERANT=0",
        "INSTRUMENT=ESI-TRAP"]))
    parts.append(("masses", [
        "A=71.037114", "C=160.030649", "K=128.094963", "R=156.101111", "Electron=0.000549",
        "Hydrogen=1.007825", "Carbon=12.000000", "Nitrogen=14.003074", "Oxygen=15.994915",
        "N_term=1.007825", "C_term=17.002740", "delta1=15.994915,Oxidation (M)", "NeutralLoss1=0.0",
        "NeutralLoss1_master=63.998285,,64.0", "FixedMod1=57.021464,Carbamidomethyl (C)",
        "FixedModResidues1=C"]))
    parts.append(("enzyme", ENZYME.rstrip("\n").split("\n")))
    parts.append(("taxonomy", TAXONOMY.rstrip("\n").split("\n")))
    header = ["sequences=1000", "sequences_after_tax=900", "residues=350000", "exec_time=12",
              "date=1700000000", "version=2.2.1", "release=SwissProt_2024.fasta", "taskid=task42"]
    if not args.no_queries_key:
        header.insert(0, "queries=%d" % args.queries)
    parts.append(("header", header))
    summary = ["num_hits=2"]
    for q in range(1, args.queries + 1):
        summary += ["qmass%d=%.4f" % (q, 1000 + q), "qexp%d=%.4f,2+" % (q, 501 + q / 2.0),
                    "qintensity%d=%d" % (q, 1000 * q)]
    parts.append(("summary", summary))
    peptides = []
    for q in range(1, args.queries + 1):
        if not args.ranks:
            peptides.append("q%d_p1=-1" % q)
            continue
        summary.append("qmatch%d=%d" % (q, 50 + q % 400))
        for r in range(1, args.ranks + 1):
            peptides += peptide_lines(rng, q, r, args.proteins)
    parts.append(("peptides", peptides))
    parts.append(("proteins", ['"P12345"=12345.67,"A protein"', '"Q99999"=999.9,"Another"']))
    query_parts = args.queries if args.query_parts is None else args.query_parts
    for q in range(1, query_parts + 1):
        lines = ["title=spectrum%%20%d" % q, "charge=2+", "mass_min=100.0", "mass_max=2000.0",
                 "int_min=1.0", "int_max=10000.0", "num_vals=%d" % 20, "num_used=-1"]
        ions1 = long_ions(args.long_line) if args.long_line and q == 2 else ions(rng, args.peaks)
        ions2 = long_ions(args.long_line) if args.long_line and q == 1 else ions(rng, 5)
        lines += ["Ions1=" + ions1, "Ions2=" + ions2, "Ions3=" + ions(rng, 3)]
        parts.append(("query%d" % q, lines))
    parts.append(("index", ["parameters=4", "masses=34", "pad=x"]))
    return parts


def render(parts, bracketed):
    out = []
    if bracketed:
        out.append("[MS BioTools]\n")
        for name, lines in parts:
            out.append("[%s]\n" % name.upper())
            out += [line + "\n" for line in lines]
    else:
        out.append("MIME-Version: 1.0 (Generated by Parvex version 1.0)\n")
        out.append("Content-Type: multipart/mixed; boundary=%s\n\n" % BOUNDARY)
        for name, lines in parts:
            out.append("--%s\n" % BOUNDARY)
            out.append('Content-Type: Parvex; name="%s"\n\n' % name)
            out += [line + "\n" for line in lines]
    return "".join(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--bracketed", action="store_true")
    parser.add_argument("--queries", type=int, default=3)
    parser.add_argument("--query-parts", type=int)
    parser.add_argument("--no-queries-key", action="store_true")
    parser.add_argument("--peaks", type=int, default=20)
    parser.add_argument("--long-line", type=int, default=0)
    parser.add_argument("--ranks", type=int, default=0)
    parser.add_argument("--proteins", type=int, default=5000)
    parser.add_argument("--total-size", type=int, default=0)
    args = parser.parse_args()

    text = render(sections(args), args.bracketed).encode("ascii")
    if args.total_size:
        # The last line is "pad=x\n": lengthen its value and drop the final line feed.
        text = text[:-1]
        missing = args.total_size - len(text)
        if missing < 0:
            raise SystemExit("--total-size smaller than the file")
        text = text[:-1] + b"x" * missing + b"Z"
    with open(args.out, "wb") as out:
        out.write(text)


if __name__ == "__main__":
    main()
