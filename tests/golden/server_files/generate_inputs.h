#pragma once

// The larger inputs of the server-file cases, made at test time so the tree stays small. Each
// is fixed text (no clock, no randomness): the same bytes on every run and machine.

#include <cstdio>
#include <string>

namespace golden_server {

// A main configuration file of `databases` databases (every fifth inactive, some names with an
// underscore or digits), their PARSE rules, WWW lines, a Processor line for every active one
// and an Options section with a value for every tenth database.
inline std::string largeMainFile(int databases) {
    std::string dbs = "Databases\n# generated\n", www = "WWW\n", processors = "Processor\nProcessorSet=0,1,2,3\n";
    for (int i = 0; i < databases; ++i) {
        const std::string name = "DB_" + std::to_string(i);
        const bool inactive = i % 5 == 4;
        dbs += std::string(inactive ? "# " : "") + name + "\t../sequence/" + name + "/current/" + name + "_*.fasta\t" +
               (i % 3 == 0 ? "NA" : "AA") + "\t1234\t32\t1\t" + std::to_string(i % 2) + "\t" + std::to_string(1 + i % 4) +
               "\t0\t0\t" + std::to_string(1 + i % 6) + "\t" + std::to_string(2 + i % 5) + "\t11\t" +
               std::to_string(i % 7 - 1) + "\n";
        if (i % 10 == 0) dbs += "## block of " + std::to_string(i) + "\n";
        www += name + "_SEQ\t\"" + std::to_string(1 + i % 6) + "\"\t\"localhost\"\t\"80\"\t\"/cgi/get_sequence.pl?" + name +
               "+#ACCESSION#+seq\"\n";
        if (!inactive) {
            std::string ids;
            for (int t = 0; t < 1 + i % 4; ++t) ids += (t ? "," : "") + std::to_string(t % 4);
            processors += name + "=" + ids + "\n";
        }
    }
    std::string text = "# A large main configuration file\n" + dbs + "end\n\nPARSE\n";
    for (int rule = 1; rule <= 6; ++rule) text += "RULE_" + std::to_string(rule) + "\t\">\\([^ ]*\\)\"\n";
    text += "end\n\n" + www + "end\n\n" + processors + "end\n\nOptions\n";
    text += "MassDecimalPlaces 3\nMaxConcurrentSearches 40\nReportNumberChoices AUTO,5,10,20,30,50,100,200\n";
    text += "IgnoreDupeAccessions P02769,P00761,Q2FZL2\nEmailService ::1\n";
    text += "end\n";
    return text;
}

// A mod file of `records` records: residue, terminal, neutral-loss and hidden records in turn.
inline std::string largeModFile(int records) {
    std::string text = "# A large mod file\n";
    char mass[64];
    for (int i = 0; i < records; ++i) {
        const char residue = "ACDEFGHIKLMNPQRSTVWY"[i % 20];
        text += "Title:Generated " + std::to_string(i) + " (" + std::string(1, residue) + ")\n";
        std::snprintf(mass, sizeof mass, "%.6f %.4f", 100.0 + i * 0.731, 100.05 + i * 0.731);
        switch (i % 4) {
            case 0: text += std::string("Residues:") + residue + " " + mass + "\n"; break;
            case 1: text += std::string("Nterm:") + mass + "\n"; break;
            case 2:
                text += std::string("Residues:") + residue + " " + mass + "\nNeutralLoss:97.976896 97.9952\n";
                break;
            default: text += std::string("Hidden\nCterm:") + mass + "\n"; break;
        }
        text += "*\n";
    }
    return text;
}

}  // namespace golden_server
