/*
 * Turns objects already parsed by the library into nested text that can be compared as a whole.
 * Each function that takes a whole parsed file builds its own Dump, writes the file's errors ahead
 * of its contents and returns the text. The void helpers write into the caller's Dump and close
 * every block they open, which keeps the nesting right for whatever follows. The objects are taken
 * by const reference and no state is kept between calls. Labels, order and number format are all
 * part of the output, so an edit to any of them changes every stored dump that contains it.
 */
#pragma once

// Dumps of what the search server's own files read as, through the public getters of the
// parser library: the main configuration file (every section), enzymes, fragmentation rules,
// masses, the mod file and the taxonomy file. Each list section also dumps its lines as held
// (name, delimiter, value), so a line a reader keeps, moves or drops shows.

#include <string>

#include "golden_dump.h"

#include "chemistry/pv_enzymefile.h"
#include "chemistry/pv_fragrulesfile.h"
#include "chemistry/pv_masses.h"
#include "chemistry/pv_modfile.h"
#include "config/pv_blastaccession.h"
#include "config/pv_clusterparams.h"
#include "config/pv_cronjob.h"
#include "config/pv_cronoptions.h"
#include "config/pv_databases.h"
#include "config/pv_datfile.h"
#include "config/pv_parseoptions.h"
#include "config/pv_parserule.h"
#include "config/pv_parvexfiles.h"
#include "config/pv_parvexoptions.h"
#include "config/pv_processoroptions.h"
#include "config/pv_unigeneoptions.h"
#include "config/pv_wwwentry.h"
#include "config/pv_wwwoptions.h"
#include "core/pv_customproperty.h"
#include "core/pv_errors.h"
#include "core/pv_errs.h"
#include "taxonomy/pv_taxonomychoice.h"
#include "taxonomy/pv_taxonomyfile.h"
#include "taxonomy/pv_taxonomyrules.h"

namespace golden_server {

using golden::Dump;

// Takes the pv_errors side of a parsed object, so one function serves the main, enzyme,
// fragmentation, mass, mod and taxonomy files alike.
inline void dumpErrors(Dump& d, const halvorn::pv_errors& holder) {
    const halvorn::pv_errs* errs = holder.getErrorHandler();
    d.open("errors");
    d.put("count", errs->getNumberOfErrors());
    // Errors count from 1, unlike the entries of the sections below, which count from 0. With two
    // errors this reads numbers 1 and 2.
    for (int i = 1; i <= errs->getNumberOfErrors(); ++i) {
        // The severity is written as its enum number, so renumbering that enum changes the dumps
        // even where the errors stay the same.
        d.line(std::to_string(errs->getErrorNumber(i)) + " severity " + std::to_string(static_cast<int>(errs->getErrorSeverity(i))) +
               " \"" + golden::escaped(errs->getErrorString(i)) + "\"");
    }
    d.close();
}

// The lines of a list section as held: name, delimiter and value of each.
inline void dumpLines(Dump& d, const halvorn::pv_customproperty& lines) {
    // Callers pass the section object itself, which is also a pv_customproperty. The parsed values
    // and the raw lines of a section therefore come from the same object and can be checked
    // against each other.
    d.open("lines");
    d.put("count", lines.getNumberOfProperties());
    d.put("defaultDelimiter", lines.getDefaultDelimiter());
    // The index is the line's position as held, so a dropped line shows twice: in the count and in
    // the shifted numbers of the lines after it.
    for (int i = 0; i < lines.getNumberOfProperties(); ++i) {
        d.line("[" + std::to_string(i) + "] \"" + golden::escaped(lines.getPropertyName(i)) + "\" \"" +
               golden::escaped(lines.getDelimiterByNumber(i)) + "\" \"" + golden::escaped(lines.getPropValStringByNumber(i)) +
               "\"");
    }
    d.close();
}

// Unlike the other list sections this one has no dumpLines call; each database writes its own line
// text as its last value instead.
inline void dumpDatabases(Dump& d, const halvorn::pv_databases& section) {
    d.open("Databases");
    d.put("available", section.isSectionAvailable());
    d.put("count", section.getNumberOfDatabases());
    for (int i = 0; i < section.getNumberOfDatabases(); ++i) {
        // The index is the position in the section, counting inactive databases too, because the
        // loop runs over the full count and "active" is written as a value rather than used as a
        // filter.
        const halvorn::pv_databaseoptions* db = section.getDatabase(i);
        d.open("[" + std::to_string(i) + "]");
        d.put("name", db->getName());
        d.put("active", db->isActive());
        d.put("path", db->getPath());
        d.put("type", db->getDBType());
        d.put("memoryMap", db->isMemoryMapFiles());
        d.put("blastIndex", db->isBlastIndexFiles());
        d.put("threads", db->getNumberOfThreads());
        d.put("lockMemory", db->isLockMemory());
        d.put("localRefFile", db->isLocalRefFile());
        d.put("accessionRule", db->getAccessionParseRuleIndex());
        d.put("descriptionRule", db->getDescriptionParseRuleIndex());
        d.put("accessionRefRule", db->getAccessionRefParseRuleIndex());
        d.put("taxonomyRule", db->getTaxonomyParseRuleIndex());
        d.put("inactivePrefix", db->getInactivePrefix());
        // The text of the entry stands beside the values parsed from it, so a wrong field can be
        // told from a wrong line.
        d.put("line", db->getStringValue());
        d.close();
    }
    d.close();
}

// Writes the usable rules by number first and then the raw lines, so a line that gave no usable
// rule still shows in the second list.
inline void dumpParse(Dump& d, const halvorn::pv_parseoptions& section) {
    d.open("PARSE");
    d.put("available", section.isSectionAvailable());
    d.put("rules", section.getNumberOfParseRules());
    for (int i = 0; i < section.getNumberOfParseRules(); ++i) {
        const halvorn::pv_parserule* rule = section.getParseRule(i);
        // Rule numbers may have gaps, and an unused slot can be null or merely unavailable. The
        // null test has to come first, as the second test reads the object. The label keeps the
        // real number: with only rules 1 and 3 available the dump holds "rule 1" and "rule 3",
        // while "rules" above still gives the full count.
        if (rule == nullptr || !rule->isAvailable()) continue;
        d.put("rule " + std::to_string(i), rule->getRuleStr());
    }
    dumpLines(d, section);
    d.close();
}

inline void dumpWww(Dump& d, const halvorn::pv_wwwoptions& section) {
    d.open("WWW");
    d.put("available", section.isSectionAvailable());
    d.put("count", section.getNumberOfEntries());
    for (int i = 0; i < section.getNumberOfEntries(); ++i) {
        const halvorn::pv_wwwentry* entry = section.getEntry(i);
        // The parsed parts and the name and value of the source line share one output line, so an
        // entry whose host, port or path was split wrongly can be read against its source.
        d.line("[" + std::to_string(i) + "] name \"" + golden::escaped(entry->getName()) + "\" type " +
               std::to_string(static_cast<int>(entry->getType())) + " rule " + std::to_string(entry->getParseRule()) +
               " host \"" + golden::escaped(entry->getHostName()) + "\" port " + std::to_string(entry->getPortNumber()) +
               " path \"" + golden::escaped(entry->getPath()) + "\" line \"" + golden::escaped(entry->getLineName()) +
               "\" = \"" + golden::escaped(entry->getLineValue()) + "\"");
    }
    dumpLines(d, section);
    d.close();
}

// Writes the processor set, then the threads of each database, then the raw lines. Both number
// lists keep the order the getters give and are not sorted, so a change of order shows.
inline void dumpProcessors(Dump& d, const halvorn::pv_processoroptions& section) {
    d.open("Processor");
    d.put("available", section.isSectionAvailable());
    std::string set;
    // The comma goes before every item but the first, so processors 0, 1 and 2 give "0,1,2" and an
    // empty set gives an empty text.
    for (int i = 0; i < section.getNumberOfProcessors(); ++i) set += (i ? "," : "") + std::to_string(section.getProcessor(i));
    d.put("processors", set);
    d.put("databases", section.getNumberOfDatabases());
    for (int i = 0; i < section.getNumberOfDatabases(); ++i) {
        const halvorn::pv_dbprocessors* db = section.getDatabase(i);
        std::string ids;
        // One processor ID per thread, in thread order. An ID used by two threads appears twice,
        // so the length of the list is the thread count.
        for (int t = 0; t < db->getNumberOfThreads(); ++t) ids += (t ? "," : "") + std::to_string(db->getThreadProcessorID(t));
        d.line("[" + std::to_string(i) + "] \"" + golden::escaped(db->getName()) + "\" threads " + ids + " line \"" +
               golden::escaped(db->getStringValue()) + "\"");
    }
    dumpLines(d, section);
    d.close();
}

// The values are written whether or not the section is available or enabled, so the dump of a file
// without this section records the defaults the getters give.
inline void dumpCluster(Dump& d, const halvorn::pv_clusterparams& section) {
    d.open("Cluster");
    d.put("available", section.isSectionAvailable());
    d.put("enabled", section.isEnabled());
    d.put("defaultNodeOS", static_cast<int>(section.getDefaultNodeOS()));
    d.put("defaultNodeHomeDir", section.getDefaultNodeHomeDir());
    d.put("defaultPort", section.getDefaultPort());
    d.put("defaultNodeHomeDirFromMaster", section.getDefaultNodeHomeDirFromMaster());
    d.put("nodeScript", section.getParvexNodeScript());
    d.put("nodeRebootScript", section.getParvexNodeRebootScript());
    // Each sub-cluster's position is written next to its ID, since the two are separate numbers:
    // the position drives the getters, and the ID is what they return.
    for (int i = 0; i < section.getNumberOfSubClusters(); ++i) {
        d.line("subCluster [" + std::to_string(i) + "] id " + std::to_string(section.getSubClusterID(i)) + " maxCpu " +
               std::to_string(section.getSubClusterMaxCPU(i)));
    }
    d.put("thisSubCluster", section.getThisSubClusterID());
    d.put("ipcTimeout", section.getIPCTimeout());
    d.put("ipcLogging", section.getIPCLogging());
    d.put("ipcLogfile", section.getIPCLogfile());
    d.put("checkNodesAliveFreq", section.getCheckNodesAliveFreq());
    d.put("secsToWaitForNodeAtStartup", section.getSecsToWaitForNodeAtStartup());
    dumpLines(d, section);
    d.close();
}

// A job's schedule is written as the answers to isMinute, isHour and the like for every possible
// value, rather than as the text of the line. Two spellings of one schedule therefore give the
// same digits and differ only in the line text.
inline void dumpCron(Dump& d, const halvorn::pv_cronoptions& section) {
    d.open("Cron");
    d.put("available", section.isSectionAvailable());
    d.put("enabled", section.isCronEnabled());
    d.put("jobs", section.getNumberOfCronJobs());
    for (int i = 0; i < section.getNumberOfCronJobs(); ++i) {
        const halvorn::pv_cronjob* job = section.getCronJob(i);
        std::string times;
        // Appends one field to times, which it holds by reference, as a row of 0 and 1 with both
        // ends included. For "hour", 0 to 23, a job set for hours 0 and 12 gives a 1, eleven 0s, a
        // 1 and eleven 0s. The last parameter is auto because each lambda passed below has a type
        // of its own.
        auto mark = [&times](const char* field, int from, int to, auto isSet) {
            times += std::string(" ") + field + "=";
            for (int v = from; v <= to; ++v) times += isSet(v) ? '1' : '0';
        };
        mark("min", 0, 59, [job](int v) { return job->isMinute(v); });
        mark("hour", 0, 23, [job](int v) { return job->isHour(v); });
        // Days of the month and months start at 1, so their first digit stands for 1; for minutes,
        // hours and weekdays the first digit stands for 0.
        mark("mday", 1, 31, [job](int v) { return job->isDayOfMonth(v); });
        mark("month", 1, 12, [job](int v) { return job->isMonthOfYear(v); });
        mark("wday", 0, 6, [job](int v) { return job->isDayOfWeek(v); });
        // Every field in times begins with a blank, so it is joined on without a separator.
        d.line("[" + std::to_string(i) + "] command \"" + golden::escaped(job->getCommandStr()) + "\" line \"" +
               golden::escaped(job->getStringValue()) + "\"" + times);
    }
    dumpLines(d, section);
    d.close();
}

// Writes the single-value options through the macro, then the lists, which need a loop or an
// index, and at the end the raw lines.
inline void dumpOptions(Dump& d, const halvorn::pv_parvexoptions& o) {
    d.open("Options");
// The # operator turns the getter's name into the label, so label and call cannot drift apart;
// renaming a getter in the library also renames its line in the dump. The macro expects the
// parameter to be called o and is undefined right after use, so it does not leak into files that
// include this header.
#define GOLDEN_GETTER(name) d.put(#name, o.name())
    GOLDEN_GETTER(isSectionAvailable); GOLDEN_GETTER(isSaveLastQueryAsc); GOLDEN_GETTER(isSaveEveryLastQueryAsc);
    GOLDEN_GETTER(getLastQueryAscFile); GOLDEN_GETTER(getErrorLogFile); GOLDEN_GETTER(getSearchLogFile);
    GOLDEN_GETTER(getMonitorLogFile); GOLDEN_GETTER(getInterFileBasePath); GOLDEN_GETTER(getInterFileRelPath);
    GOLDEN_GETTER(getParvexCmdLine); GOLDEN_GETTER(getTestDirectory); GOLDEN_GETTER(getParvexControlFile);
    GOLDEN_GETTER(getParvexNodeCtrlFile); GOLDEN_GETTER(getParvexJobIdFile); GOLDEN_GETTER(getGetSeqJobIdFile);
    GOLDEN_GETTER(getUniqueJobStartNumber); GOLDEN_GETTER(getResultsPerlScript); GOLDEN_GETTER(getNoResultsScript);
    GOLDEN_GETTER(getResultsFullURL); GOLDEN_GETTER(getLogoImageFile); GOLDEN_GETTER(getMassDecimalPlaces);
    GOLDEN_GETTER(getIonsDecimalPlaces); GOLDEN_GETTER(getIntensitySigFigs); GOLDEN_GETTER(isEmailUsersEnabled);
    GOLDEN_GETTER(isEmailErrorsEnabled); GOLDEN_GETTER(getMailTransport); GOLDEN_GETTER(getEmailService);
    GOLDEN_GETTER(getEmailPassword); GOLDEN_GETTER(getEmailProfile); GOLDEN_GETTER(getSendmailPath);
    GOLDEN_GETTER(getEmailFromUser); GOLDEN_GETTER(getEmailFromTextName); GOLDEN_GETTER(getEmailTimeOutPeriod);
    GOLDEN_GETTER(getMonitorEmailCheckFreq); GOLDEN_GETTER(getMailTempFile); GOLDEN_GETTER(getErrMessageEmailTo);
    GOLDEN_GETTER(getMonitorTestTimeout); GOLDEN_GETTER(getNTMonitorGroup); GOLDEN_GETTER(getNTIUserGroup);
    GOLDEN_GETTER(getUnixWebUserGroup); GOLDEN_GETTER(isForkForUnixApache); GOLDEN_GETTER(getSeparateLockMem);
    GOLDEN_GETTER(getFormVersion); GOLDEN_GETTER(getMaxSequenceLen); GOLDEN_GETTER(getMaxConcurrentSearches);
    GOLDEN_GETTER(getMaxSearchesPerUser); GOLDEN_GETTER(getCentroidWidth); GOLDEN_GETTER(getMaxDescriptionLen);
    GOLDEN_GETTER(getMaxNumPeptides); GOLDEN_GETTER(getVmemory); GOLDEN_GETTER(getProxyServer);
    GOLDEN_GETTER(getProxyUsername); GOLDEN_GETTER(getProxyPassword); GOLDEN_GETTER(getMinPepLenInPepSummary);
    GOLDEN_GETTER(getMaxQueries); GOLDEN_GETTER(isRequireBoldRed); GOLDEN_GETTER(getSigThreshold);
    GOLDEN_GETTER(getMaxVarMods); GOLDEN_GETTER(getMaxEtVarMods); GOLDEN_GETTER(getErrTolMaxAccessions);
    GOLDEN_GETTER(getIgnoreIonsScoreBelow); GOLDEN_GETTER(getMonitorPidFile); GOLDEN_GETTER(isStoreModPermutations);
    GOLDEN_GETTER(getProteinsInResultsFile); GOLDEN_GETTER(getParvexMessage); GOLDEN_GETTER(getSplitNumberOfQueries);
    GOLDEN_GETTER(getSplitDataFileSize); GOLDEN_GETTER(isMoveOldDbToOldDir); GOLDEN_GETTER(isRemoveOldIndexFiles);
    GOLDEN_GETTER(getFeatureTableLength); GOLDEN_GETTER(getFeatureTableMinScore); GOLDEN_GETTER(getICATLight);
    GOLDEN_GETTER(getICATHeavy); GOLDEN_GETTER(getICATFilter); GOLDEN_GETTER(getICATQuantitationMethod);
    GOLDEN_GETTER(getMinPeakIteration); GOLDEN_GETTER(isEncryptURL); GOLDEN_GETTER(getMudpit);
    GOLDEN_GETTER(getAutoSelectCharge); GOLDEN_GETTER(getTaxBrowserUrl); GOLDEN_GETTER(getMinPepLenInSearch);
    GOLDEN_GETTER(getMaxPepNumVarMods); GOLDEN_GETTER(getIteratePMFIntensities); GOLDEN_GETTER(getResultsFileFormatVersion);
    GOLDEN_GETTER(getSortUnassigned); GOLDEN_GETTER(getSelectSwitch); GOLDEN_GETTER(getMudpitSwitch);
    GOLDEN_GETTER(getShowSubsets); GOLDEN_GETTER(isShowSubsets); GOLDEN_GETTER(getUnixDirPerm);
    GOLDEN_GETTER(isUnixDirPermDefined); GOLDEN_GETTER(getPrecursorCutOutLowerLimit);
    GOLDEN_GETTER(getPrecursorCutOutUpperLimit);
#undef GOLDEN_GETTER
    std::string choices;
    for (int i = 0; i < o.getNumberOfReportNumberChoices(); ++i) choices += (i ? "," : "") + std::to_string(o.getReportNumberChoice(i));
    d.put("reportNumberChoices", choices);
    // Each accession gets a line of its own under the same label, so order and repeats stay
    // visible; an empty list writes no line at all.
    for (unsigned i = 0; i < o.getNumberOfIgnoreDupeAccessions(); ++i) d.put("ignoreDupeAccession", o.getIgnoreDupeAccession(i));
    std::string widths;
    // The columns are walked as integers, last one included, and cast back for the getter. The
    // comma depends on c itself and not on a position in the list: column 0 gets none, and every
    // other column gets one in front.
    for (int c = halvorn::PV_REVIEW_COL_FIRST; c <= halvorn::PV_REVIEW_COL_LAST; ++c) {
        widths += (c ? "," : "") + std::to_string(o.getReviewColWidth(static_cast<halvorn::PV_REVIEW_COL>(c)));
    }
    d.put("reviewColWidths", widths);
    const halvorn::pv_blastaccession* blast = o.getGetSeqBlastAccession();
    // The accession object may be null, and the test for that guards the call. Null and an object
    // that does not use a regex both come out as false, so the dump does not tell them apart.
    d.put("getSeqBlastAccession.useRegex", blast != nullptr && blast->isUseRegex());
    dumpLines(d, o);
    d.close();
}

// The caller passes the number because it is the index under which the rules were looked up; it
// only goes into the block's title.
inline void dumpTaxonomyRules(Dump& d, int number, const halvorn::pv_taxonomyrules& rules) {
    d.open("Taxonomy_" + std::to_string(number));
    d.put("available", rules.isSectionAvailable());
    d.put("enabled", rules.isEnabled());
    d.put("identifier", rules.getIdentifier());
    d.put("errorLevel", rules.getErrorLevel());
    d.put("fromRefFile", rules.isFromRefFile());
    d.put("concatRefFileLines", rules.isConcatRefFileLines());
    d.put("descriptionLineSep", rules.getDescriptionLineSep());
    d.put("mitochondrialTranslation", rules.isMitochondrialTranslation());
    d.put("quickRefSearch", rules.getQuickRefSearch());
    d.put("dbLevelTaxId", rules.getDBLevelTaxId());
    // For the files and the per-source rules only the counts are written, so a changed file name
    // shows through the raw lines at the end and not here.
    d.put("speciesFiles", rules.getNumberOfSpeciesFiles());
    d.put("strFiles", rules.getNumberOfStrFiles());
    d.put("nodesFiles", rules.getNumberOfNodesFiles());
    d.put("gencodeFiles", rules.getNumberOfGencodeFiles());
    d.put("perDbSrcRules", rules.getNumberOfPerDbSrcRules());
    for (int i = 0; i < rules.getNumberOfNoBreakDescLineIf(); ++i) d.put("noBreakDescLineIf", rules.getNoBreakDescLineIf(i));
    for (int i = 0; i < rules.getNumberOfPrefixRemoves(); ++i) d.put("prefixRemove", rules.getPrefixRemove(i));
    for (int i = 0; i < rules.getNumberOfSuffixRemoves(); ++i) d.put("suffixRemove", rules.getSuffixRemove(i));
    dumpLines(d, rules);
    d.close();
}

// The order of the calls fixes the order of the blocks in the text. Each section getter is
// dereferenced directly, so an object is expected even for a section the file lacks; its
// "available" value tells the two cases apart. The taxonomy rules are the exception, as their
// getter may give null.
inline std::string dumpMainFile(const halvorn::pv_datfile& file) {
    Dump d;
    d.put("readWhole", file.isReadWhole());
    dumpErrors(d, file);
    dumpDatabases(d, *file.getDatabases());
    dumpParse(d, *file.getParseOptions());
    dumpWww(d, *file.getWWWOptions());
    dumpProcessors(d, *file.getProcessors());
    dumpCluster(d, *file.getClusterParams());
    // This section is written in place because it has only its availability and its lines to show.
    d.open("UniGene");
    d.put("available", file.getUniGeneOptions()->isSectionAvailable());
    dumpLines(d, *file.getUniGeneOptions());
    d.close();
    dumpOptions(d, *file.getParvexOptions());
    dumpCron(d, *file.getCronOptions());
    const halvorn::pv_parvexfiles* files = file.getParvexFiles();
    d.open("Files");
    d.put("modifications", files->getModifications());
    d.put("enzymes", files->getEnzymes());
    d.put("frequencies", files->getFrequencies());
    d.put("nodeListFile", files->getNodeListFile());
    d.close();
    // The upper bound is included and numbering starts at 0. Numbers without rules are skipped,
    // and the block title keeps the real number: if only 2 and 5 exist, the blocks are Taxonomy_2
    // and Taxonomy_5.
    for (int number = 0; number <= file.getMaxTaxonomyRules(); ++number) {
        const halvorn::pv_taxonomyrules* rules = file.getTaxonomyRules(number);
        if (rules != nullptr) dumpTaxonomyRules(d, number, *rules);
    }
    return d.text();
}

// "noneFound" is written apart from the count, so the dump records both what the reader reports
// and how many enzymes it holds.
inline std::string dumpEnzymes(const halvorn::pv_enzymefile& file) {
    Dump d;
    dumpErrors(d, file);
    d.put("noneFound", file.isNoneFound());
    d.put("count", file.getNumberOfEnzymes());
    for (int i = 0; i < file.getNumberOfEnzymes(); ++i) {
        const halvorn::pv_enzyme* e = file.getEnzymeByNumber(i);
        d.open("[" + std::to_string(i) + "]");
        d.put("title", e->getTitle());
        d.put("valid", e->isValid());
        d.put("semiSpecific", e->isSemiSpecific());
        d.put("independent", e->isIndependent());
        // An enzyme may have several cutters, each with its own type, cleave and restrict texts,
        // so they are written line by line under the enzyme rather than as one value.
        for (int c = 0; c < e->getNumberOfCutters(); ++c) {
            d.line("cutter " + std::to_string(c) + " type " + std::to_string(e->getCutterType(c)) + " cleave \"" +
                   golden::escaped(e->getCleave(c)) + "\" restrict \"" + golden::escaped(e->getRestrict(c)) + "\"");
        }
        d.close();
    }
    return d.text();
}

inline std::string dumpFragmentationRules(const halvorn::pv_fragrulesfile& file) {
    Dump d;
    dumpErrors(d, file);
    d.put("count", file.getNumberOfInstruments());
    for (int i = 0; i < file.getNumberOfInstruments(); ++i) {
        const halvorn::pv_fragmentationrules* r = file.getInstrumentByNumber(i);
        d.open("[" + std::to_string(i) + "]");
        // The name is asked of the file by index and the title of the rules object, so a mismatch
        // between the two lookups shows.
        d.put("name", file.getInstrumentName(i));
        d.put("title", r->getTitle());
        d.put("valid", r->isValid());
        std::string series;
        // The static getters give the range of series numbers, last one included. Only the used
        // ones are listed, so the comma depends on whether the text is still empty and not on s:
        // with series 2 and 5 used the text is "2,5", without a leading comma.
        for (int s = halvorn::pv_fragmentationrules::getFirstSeries(); s <= halvorn::pv_fragmentationrules::getLastSeries(); ++s) {
            if (r->isSeriesUsed(s)) series += (series.empty() ? "" : ",") + std::to_string(s);
        }
        d.put("series", series);
        d.put("singlyCharged", r->isSinglyCharged());
        d.put("charged2Plus", r->isCharged2Plus());
        d.put("charged3Plus", r->isCharged3Plus());
        d.put("minInternalMass", r->getMinInternalMass());
        d.put("maxInternalMass", r->getMaxInternalMass());
        d.close();
    }
    return d.text();
}

inline std::string dumpMasses(const halvorn::pv_masses& m) {
    using halvorn::MASS_TYPE_AVE;
    using halvorn::MASS_TYPE_MONO;
    Dump d;
    dumpErrors(d, m);
    // Every letter from A to Z is asked for, including those that stand for no standard amino
    // acid, so the values the library gives for them are recorded too.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // The order is monoisotopic then average, first for the residue and then, after
        // "fragment", for the fragment masses. A residue whose two pairs differ can be spotted
        // within the line.
        d.line(std::string(1, letter) + " " + golden::numberText(m.getResidueMass(MASS_TYPE_MONO, letter)) + " " +
               golden::numberText(m.getResidueMass(MASS_TYPE_AVE, letter)) + " fragment " +
               golden::numberText(m.getFragResidueMass(MASS_TYPE_MONO, letter)) + " " +
               golden::numberText(m.getFragResidueMass(MASS_TYPE_AVE, letter)) +
               (m.isResidueModified(letter) ? " modified" : ""));
    }
    // The same getters run once per mass type, giving two blocks with the same labels. The
    // electron mass follows outside the loop because its getter takes no type.
    for (const halvorn::MASS_TYPE type : {MASS_TYPE_MONO, MASS_TYPE_AVE}) {
        d.open(type == MASS_TYPE_MONO ? "mono" : "average");
        d.put("ntermDelta", m.getNtermDelta(type));
        d.put("ctermDelta", m.getCtermDelta(type));
        d.put("nterminal", m.getNterminalMass(type));
        d.put("cterminal", m.getCterminalMass(type));
        d.put("ntermNeutralLoss", m.getNtermNeutralLoss(type));
        d.put("ctermNeutralLoss", m.getCtermNeutralLoss(type));
        d.put("hydrogen", m.getHydrogenMass(type));
        d.put("carbon", m.getCarbonMass(type));
        d.put("nitrogen", m.getNitrogenMass(type));
        d.put("oxygen", m.getOxygenMass(type));
        d.close();
    }
    d.put("electron", m.getElectronMass());
    return d.text();
}

// Joins masses with commas in the given order; an empty vector gives an empty text, which leaves a
// blank place in the lines of dumpModFile.
inline std::string numbers(const std::vector<double>& values) {
    std::string text;
    for (const double v : values) text += (text.empty() ? "" : ",") + golden::numberText(v);
    return text;
}

// Values that exist for both mass types are written in pairs, monoisotopic first, in every line of
// a modification.
inline std::string dumpModFile(const halvorn::pv_modfile& file) {
    using halvorn::MASS_TYPE_AVE;
    using halvorn::MASS_TYPE_MONO;
    Dump d;
    dumpErrors(d, file);
    d.put("fromSubstitutions", file.isFromSubstitutions());
    d.put("count", file.getNumberOfModifications());
    for (int i = 0; i < file.getNumberOfModifications(); ++i) {
        const halvorn::pv_modification* m = file.getModificationByNumber(i);
        d.open("[" + std::to_string(i) + "]");
        d.put("title", m->getTitle());
        d.put("type", m->getModificationType());
        d.put("hidden", m->isHidden());
        d.put("substitution", m->isSubstitution());
        d.line("delta " + golden::numberText(m->getDelta(MASS_TYPE_MONO)) + " " + golden::numberText(m->getDelta(MASS_TYPE_AVE)));
        for (int r = 0; r < m->getNumberOfModifiedResidues(); ++r) {
            // The masses are looked up by letter, not by index: the index only finds the letter,
            // which then serves for both mass types.
            const char letter = m->getModifiedResidue(r);
            d.line(std::string("residue \"") + golden::escaped(std::string(1, letter)) + "\" " +
                   golden::numberText(m->getResidueMass(MASS_TYPE_MONO, letter)) + " " +
                   golden::numberText(m->getResidueMass(MASS_TYPE_AVE, letter)));
        }
        d.line("nterm " + golden::numberText(m->getNTerminusMass(MASS_TYPE_MONO)) + " " +
               golden::numberText(m->getNTerminusMass(MASS_TYPE_AVE)) + " cterm " +
               golden::numberText(m->getCTerminusMass(MASS_TYPE_MONO)) + " " + golden::numberText(m->getCTerminusMass(MASS_TYPE_AVE)));
        // One digit per flag, in the order held and without commas: flags true, false give "10".
        std::string required;
        for (const bool b : m->getNeutralLossRequired()) required += b ? '1' : '0';
        d.line("neutralLoss " + numbers(m->getNeutralLoss(MASS_TYPE_MONO)) + " / " + numbers(m->getNeutralLoss(MASS_TYPE_AVE)) +
               " required " + required);
        // The peptide losses and the required ones are separate lists in the library and get
        // separate lines, so a value that moves from one to the other shows.
        d.line("pepNeutralLoss " + numbers(m->getPepNeutralLoss(MASS_TYPE_MONO)) + " / " +
               numbers(m->getPepNeutralLoss(MASS_TYPE_AVE)));
        d.line("reqPepNeutralLoss " + numbers(m->getReqPepNeutralLoss(MASS_TYPE_MONO)) + " / " +
               numbers(m->getReqPepNeutralLoss(MASS_TYPE_AVE)));
        for (int k = 0; k < m->getNumberOfIgnoreMasses(); ++k) {
            d.line("ignore " + golden::numberText(m->getIgnoreMass(MASS_TYPE_MONO, k)) + " " +
                   golden::numberText(m->getIgnoreMass(MASS_TYPE_AVE, k)));
        }
        d.close();
    }
    return d.text();
}

// Each entry is one line with its two ID lists in the order held. Includes 9 and 10 with no
// excludes give "include 9,10 exclude " with nothing after the last word.
inline std::string dumpTaxonomyFile(const halvorn::pv_taxonomyfile& file) {
    Dump d;
    dumpErrors(d, file);
    d.put("count", file.getNumberOfEntries());
    for (int i = 0; i < file.getNumberOfEntries(); ++i) {
        const halvorn::pv_taxonomychoice* c = file.getEntryByNumber(i);
        std::string include, exclude;
        for (int k = 0; k < c->getNumberOfIncludeTaxonomies(); ++k) include += (k ? "," : "") + std::to_string(c->getIncludeTaxonomy(k));
        for (int k = 0; k < c->getNumberOfExcludeTaxonomies(); ++k) exclude += (k ? "," : "") + std::to_string(c->getExcludeTaxonomy(k));
        d.line("[" + std::to_string(i) + "] title \"" + golden::escaped(c->getTitle()) + "\" include " + include + " exclude " + exclude);
    }
    return d.text();
}

}  // namespace golden_server
