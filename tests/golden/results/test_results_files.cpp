// Search results files as the code reads them now: the file's own values, and its protein and
// peptide summaries (every hit, every match of a hit with its marks, the unassigned list) as
// the library's getters give them. The inputs are made at test time by the results generator
// of tests/results (fixed seed: the same bytes on every run) in its multi-part and bracketed
// forms, and by the hit-shape fixture; they hold no clock time or path. Nothing here is
// replaced by a token: the dumps hold no date, path or id of the run.

#include <gtest/gtest.h>

#include <string>

#include "../../results/hits_shape.h"
#include "../../results/results_fixture.h"
#include "golden_dump.h"
#include "golden_file.h"
#include "results/pv_parvexresfile.h"
#include "results/pv_peptidesummary.h"
#include "results/pv_proteinsummary.h"

namespace {

using golden::Dump;
using halvorn::pv_parvexresfile;
using halvorn::pv_parvexresults;
using halvorn_test::TempFolder;

// Writes what the file object gives by itself, before a summary is built on it. The labels and
// their order are part of the compared text, so adding, renaming or moving a line here calls for
// new expected dumps in every case below.
void dumpFile(Dump& d, const pv_parvexresfile& file) {
    d.open("file");
    d.put("valid", file.isValid());
    d.put("queries", file.getNumQueries());
    d.put("seqs", file.getNumSeqs());
    d.put("seqsAfterTax", file.getNumSeqsAfterTax());
    d.put("residues", file.getNumResidues());
    d.put("execTime", file.getExecTime());
    d.put("date", file.getDate());
    d.put("version", file.getParvexVer());
    d.put("fastaVersion", file.getFastaVer());
    d.put("taskId", file.getUniqueTaskID());
    d.put("pmf", file.isPMF());
    d.put("msms", file.isMSMS());
    d.put("sq", file.isSQ());
    d.put("errorTolerant", file.isErrorTolerant());
    // The sections are walked as integers and cast back for the call. The label holds the
    // section's number, so the enum's own values show in the dump.
    for (int s = pv_parvexresfile::SECTION_PARAMETERS; s <= pv_parvexresfile::SECTION_TAXONOMY; ++s) {
        d.put("keys of section " + std::to_string(s), file.getNumberOfSectionKeys(static_cast<pv_parvexresfile::section>(s)));
    }
    d.put("summaryHits", file.getNumHits(pv_parvexresfile::SECTION_SUMMARY));
    // Queries count from 1 and the dump stops after the fifth: files of 40 and of 6 queries both
    // give ten lines here, a file of 3 gives six.
    for (int q = 1; q <= file.getNumQueries() && q <= 5; ++q) {
        d.put("query " + std::to_string(q) + " title", file.getQuerySectionValueStr(q, "title"));
        d.put("query " + std::to_string(q) + " Ions1", file.getQuerySectionValueStr(q, "Ions1"));
    }
    for (int i = 1; i <= file.getNumberOfErrors(); ++i) {
        d.line("error " + std::to_string(file.getErrorNumber(i)) + " \"" + golden::escaped(file.getErrorString(i)) + "\"");
    }
    d.close();
}

// One peptide on one line, used both for the matches under a hit and for the unassigned list; the
// caller's title is what tells the two apart.
void dumpPeptide(Dump& d, const std::string& title, const halvorn::pv_peptide& p) {
    d.line(title + " q" + std::to_string(p.getQuery()) + " rank " + std::to_string(p.getRank()) + " pretty " +
           std::to_string(p.getPrettyRank()) + " match " + (p.getAnyMatch() ? "1" : "0") + " \"" +
           golden::escaped(p.getPeptideStr()) + "\" mrCalc " + golden::numberText(p.getMrCalc()) + " delta " +
           golden::numberText(p.getDelta()) + " observed " + golden::numberText(p.getObserved()) + " charge " +
           std::to_string(p.getCharge()) + " missed " + std::to_string(p.getMissedCleavages()) + " ions " +
           std::to_string(p.getNumIonsMatched()) + " score " + golden::numberText(p.getIonsScore()) + " mods \"" +
           golden::escaped(p.getVarModsStr()) + "\" series \"" + golden::escaped(p.getSeriesUsedStr()) + "\" proteins " +
           std::to_string(p.getNumProteins()) + " first " + std::to_string(p.getFirstProtAppearedIn()));
}

// Takes either kind of summary through pv_parvexresults, so both dumps share one layout: first the
// hits with their matches, then the unassigned list, which the summary is told to create on the
// way.
void dumpSummary(Dump& d, const std::string& title, pv_parvexresults& summary) {
    d.open(title);
    d.put("hits", summary.getNumberOfHits());
    for (int c = 1; c <= summary.getNumberOfHits(); ++c) {
        const halvorn::pv_protein* hit = summary.getHit(c);
        d.open("hit " + std::to_string(c));
        d.line("accession \"" + golden::escaped(hit->getAccession()) + "\" score " + golden::numberText(hit->getScore()) +
               " number " + std::to_string(hit->getHitNumber()) + " grouping " + std::to_string(static_cast<int>(hit->getGrouping())) +
               " summaryHit " + std::to_string(hit->getProteinSummaryHit()) + " frame " + std::to_string(hit->getFrame()) +
               " coverage " + std::to_string(hit->getCoverage()) + " longest " + std::to_string(hit->getLongestPeptideLen()));
        // Matches count from 1 within their hit. The query and p read from a match are the key
        // into the summary: getProteinsWithThisPepMatch and getPeptide both look the peptide up by
        // that pair.
        for (int i = 1; i <= hit->getNumPeptides(); ++i) {
            d.line("match " + std::to_string(i) + " q" + std::to_string(hit->getPeptideQuery(i)) + " p" +
                   std::to_string(hit->getPeptideP(i)) + " " + std::to_string(hit->getPeptideStart(i)) + "-" +
                   std::to_string(hit->getPeptideEnd(i)) + " x" + std::to_string(hit->getPeptideMultiplicity(i)) + " " +
                   hit->getPeptideResidueBefore(i) + "." + hit->getPeptideResidueAfter(i) + " bold " +
                   (hit->getPeptideIsBold(i) ? "1" : "0") + " checkbox " + (hit->getPeptideShowCheckbox(i) ? "1" : "0") +
                   " duplicate " + std::to_string(static_cast<int>(hit->getPeptideDuplicate(i))) + " score " +
                   golden::numberText(hit->getPeptideIonsScore(i)) + " proteins \"" +
                   golden::escaped(summary.getProteinsWithThisPepMatch(hit->getPeptideQuery(i), hit->getPeptideP(i), false)) +
                   "\"");
            // These fields come from the summary and the line above from the hit, so a score on
            // which the two disagree shows on neighbouring lines.
            dumpPeptide(d, "  peptide", summary.getPeptide(hit->getPeptideQuery(i), hit->getPeptideP(i)));
        }
        d.close();
    }
    // Must run before the count and the entries are read, since it creates the list they describe.
    // The sort order passed here decides which entry is number n, and so the order of the lines.
    d.put("unassignedList", summary.createUnassignedList(pv_parvexresults::SORTBY_QUERY));
    d.put("unassigned", summary.getNumberOfUnassigned());
    for (int n = 1; n <= summary.getNumberOfUnassigned(); ++n) {
        // The title carries the marks: an entry with both starts "unassigned bold checkbox", one
        // with neither just "unassigned".
        dumpPeptide(d, std::string("unassigned") + (summary.getUnassignedIsBold(n) ? " bold" : "") +
                           (summary.getUnassignedShowCheckbox(n) ? " checkbox" : ""),
                    summary.getUnassigned(n));
    }
    d.close();
}

std::string dumpResults(const std::string& path) {
    Dump d;
    // Both summaries are built on this one object, so it is declared before them and outlives
    // them.
    pv_parvexresfile file(path.c_str(), 0, nullptr);
    dumpFile(d, file);
    {
        // The braces end this summary's life before the protein summary is built, so the two never
        // exist on the file together.
        halvorn::pv_peptidesummary peptides(file, 0, 0.05, 50, nullptr, 0, 0, nullptr);
        dumpSummary(d, "peptide summary", peptides);
    }
    {
        halvorn::pv_proteinsummary proteins(file, 0, 0, 50, nullptr, nullptr);
        dumpSummary(d, "protein summary", proteins);
    }
    return d.text();
}

TEST(GoldenResults, GeneratedResultsFiles) {
    // The generator needs Python, so a machine without it skips this test instead of failing it;
    // the fixture test further down still runs there.
    if (!results_test::haveGenerator()) GTEST_SKIP() << "python3 is not installed";
    // The name serves as trace text, input name and expected name: "no_matches" is written as
    // no_matches.dat and compared with results/expected/no_matches.dump.
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"multipart_40_queries", {"--queries", "40", "--ranks", "3", "--proteins", "25", "--peaks", "8"}},
        {"bracketed_40_queries", {"--bracketed", "--queries", "40", "--ranks", "3", "--proteins", "25", "--peaks", "8"}},
        {"no_matches", {"--queries", "6", "--peaks", "4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own folder, which must live until dumpResults has read the path inside
        // it.
        TempFolder folder;
        const std::string path = results_test::generate(folder, std::string(c.name) + ".dat", c.args);
        // An empty path means there is no input to read. The assertion leaves the whole test, so
        // the cases after this one do not run.
        ASSERT_FALSE(path.empty());
        golden::expectMatches(std::string("results/expected/") + c.name + ".dump", dumpResults(path));
    }
}

// The input text comes straight from the fixture. dumpResults also writes the file's values and
// the peptide summary, so a change in those shows here as well, not only one in the protein
// summary.
TEST(GoldenResults, ProteinSummaryOfManyHits) {
    TempFolder folder;
    const std::string path = folder.write("hits.dat", results_test::hitsWithMatches(60, 40, 3));
    golden::expectMatches("results/expected/hits_60_of_3_matches.dump", dumpResults(path));
}

}  // namespace
