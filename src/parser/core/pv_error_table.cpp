#include "core/pv_error_table.h"

namespace halvorn {
namespace {

// One row per code: severity, code, printf format. Codes are grouped in families of 256
// (the family is the code divided by 256); the order of the rows carries no meaning.

const pv_error_row kRows[] = {
    // Family 0: Results file
    {1, 0, "This is number 0!"},
    {1, 1, "Out of memory trying to allocate %d bytes"},
    {1, 2, "The results file could not be opened"},
    {1, 3, "The results file could not be read"},
    {1, 4, "Query out of range. In function %s. Request query %d, num queries: %d"},
    {1, 5, "Missing entry. In function %s, requesting key %s"},
    {1, 6, "Could not retrieve peptide. Requested query %d, hit %d in function %s"},
    {1, 7, "Could not parse %s from peptide string for q:%d, p:%d"},
    {1, 8, "Could not parse %s for accession %s from peptide string for q:%d, p:%d"},
    {1, 9, "Could not parse %s from protein summary for hit:%d"},
    {1, 10, "Could not parse %s from protein summary for hit:%d, query: %d"},
    {1, 11, "Failed to add peptides for accession: %s - no peptides"},
    {1, 12, "Failed to find hit %d in the summary section"},
    {1, 13, "Failed to find %s section in file"},
    {1, 14, "Failed to find section end for %s in file"},
    {2, 15, "Malformed error tolerant value: [%s] in file"},
    {1, 16, "Missing 'parent' search [%s] for error tolerant search."},
    {2, 17, "Null accession number found for query %d, rank %d in peptides section"},
    {2, 18, "Null accession number found for hit %d in summary section"},
    {2, 19, "Possible duplicate accession string (%s)"},
    {1, 20, "Call getNumberOfUnassigned or getUnassigned before createUnassignedList"},
    {1, 21, "Trying to get unassigned peptide %d - should be in the range 1..%d"},
    {1, 22, "pvparser error trying to get unassigned peptide %d - (range 1..%d)"},
    {1, 23, "Failed to open the unigene file %s"},
    {2, 24, "Duplicate key (%s) in section %s"},
    {1, 25, "Unsupported results file (Version %s). Parser requires 1.02 or later"},
    {2, 26, "Malformed tag match string: [%s] in file"},
    {2, 27, "Malformed etag delta range string: [%s] in file"},
    {2, 28, "Invalid number of queries in results file (%d) - truncated to (%d)"},
    {2, 29, "Malformed terminal residue string or not enough members: [%s] in file"},
    {1, 30, "Invalid results file format - missing or corrupt headers"},

    // Family 1: Files and system
    {1, 256, "Failed to open file %s for %s"},
    {2, 257, "Failed to close file %s"},
    {2, 258, "Failed to stat '%s'"},
    {2, 259, "Failed to get volume information for drive '%s'"},
    {1, 260, "Cannot find file '%s'"},
    {1, 261, "Failed to find information about number of processors available"},
    {1, 262, "Failed call to sysmp() for multi-processor support"},
    {1, 263, "Failed to obtain some/all system information"},
    {1, 264, "Failed to wtite to file '%s' (file not open or disk full)"},
    // A line longer than the reader takes: the file was not read whole, so it must not be saved.
    {1, 265, "Line %d of the file %s is longer than %d characters - the file was not read whole and will not be saved"},
    // A file that was not read whole is never saved over (pv_config_file_errors.h).
    {1, 266, "The file %s was not read whole - it has not been saved, so that its contents are kept"},
    // A NUL byte in a text file: the rest of the file is not read, and the file is not saved.
    {1, 267, "Line %d of the file %s holds a NUL byte - the file was not read whole and will not be saved"},
    // A mod file holds each title once: the Unimod import leaves a second one out (a warning).
    {2, 268, "A second modification titled '%s' in the Unimod file %s has been left out"},
    // Only regular files are read: a named pipe or a device would keep the reader waiting.
    {1, 269, "The file %s is not a regular file (a named pipe, a device or a folder) and has not been read"},
    // The reading of a file was stopped (cancelled, out of time, too many entries): it is not
    // read whole, so it must not be saved.
    {1, 270, "Reading the file %s stopped at line %d: %s - the file was not read whole and will not be saved"},
    // A log line that could not be written is reported to the list's holder (not logged).
    {2, 271, "The line of error %d could not be written to the logging file %s"},
    // Only regular files are written, and the security store's files only at their own path:
    // a named pipe would keep the writer waiting, a link would send the writing elsewhere.
    // The path and the reason.
    {1, 272, "The file %s has not been written: %s"},
    // The security log stays in the store's logs folder.
    {2, 273, "The logging file %s is not in the security logs folder %s and has not been taken"},
    // A save over a server file that another save replaced, or an editor changed, since this
    // object read it: writing would undo that change, so nothing is written.
    {1, 278, "The file %s was changed since it was read - it has not been saved, so that the other change is kept; read it again and repeat the change"},
    // The lock beside a server file was not had: the file, the lock file and the reason
    // (held by another save beyond the wait, or a lock file that cannot be opened). Nothing is
    // written.
    {1, 279, "The file %s could not be locked for saving (lock file %s: %s) - it has not been saved"},
    // A modification given to a mod file that it does not take, and why.
    {2, 280, "The modification '%s' has not been taken into the mod file %s: %s"},
    // The installer's update refuses a folder or address the configuration file cannot hold.
    {1, 281, "Cannot write the %s '%s' into parvex.dat: a blank, tab or line break would end the value there, or it is too long for its line"},
    // A user name that could never log in (a control character, bytes that are no UTF-8, too
    // long for the names of its sessions): refused at the add, with the reason.
    {2, 283, "Invalid user name - %s"},
    // A session parameter whose name or value the session file cannot give back as its bytes
    // (the name, the reason): refused at the setter, and a save that holds one writes nothing.
    {2, 284, "The session parameter %s cannot be saved: %s"},
    // A full name, e-mail address or group name the security store could not give back as its
    // bytes (the field, the reason): refused where it is given, nothing changed.
    {2, 285, "The %s cannot be saved in the security store: %s"},

    // Family 2: Fragmentation rules file
    {1, 512, "Error in fragmentation rules: %s"},

    // Family 3: Masses file
    {1, 768, "The masses file (%s) has an invalid line: %s"},
    {1, 769, "Invalid mass in masses file %s - line '%s': minimum allowed is %s, maximum %s"},

    // Family 4: Modifications file
    {1, 1024, "Two modifications with the name '%s' in modification file %s"},
    {1, 1025, "Modification %s in the file %s contains both residues and terminus"},
    {2, 1026, "Too many modifications specified in mod file %s. Limit is %d"},
    {1, 1027, "Mod file %s: sorry, a comma (,) is not allowed in a modification name (%s)"},
    {1, 1028, "There is an error in the modification file %s: %s"},
    {1, 1029, "Missing end of modification definition"},
    {1, 1030, "Cannot find a modification with name (%d)"},

    // Family 5: Enzymes file
    {1, 1280, "Cannot read enzyme file %s. Possibly wrong syntax in or before the line:%s"},
    {1, 1281, "The first line should be 'Title:...' instead of %s"},
    {1, 1282, "Invalid enzyme definition: %s"},

    // Family 6: Main configuration file
    {1, 1537, "Cannot find file 'parvex.dat'. It contains the most important configuration parameters"},
    {2, 1538, "In the file %s the database %s has no %s rule"},
    {2, 1539, "Error compiling the parse rule: %s. Error string: %s"},
    {2, 1540, "Only one sub-expression per parse rule allowed. Found %d in %s"},
    {2, 1541, "Error in the configuration file %s - database %s doesn't have enough parameters"},
    {2, 1542, "Error in line in Options section of the configuration file %s: %s"},
    {2, 1543, "Invalid entry in Cluster section of the configuration file %s: %s"},
    {2, 1544, "Too many cpus in sub cluster %d. Setting number of usable cpus to %d"},
    {2, 1545, "Too many cron jobs in the configuration file %s. The limit is %d"},
    {2, 1546, "Invalid parsing rule syntax in %s file. Expecting RULE_, found %s"},
    {2, 1547, "In the file %s: all parsing rules must have numbers between 1 and %d: Rule invalid: %s"},
    {2, 1548, "In the file %s: parsing rule %d has been defined twice: Second one is: %s"},
    {2, 1549, "Missing quote in parse rule in %s: %s"},
    {2, 1550, "In the file %s: maximimum length of parse string (%d) is exceeded in: %s"},
    {2, 1551, "Invalid entry in the configuration file %s - taxonomy section: %s"},
    {2, 1552, "Incompatible TAXID with some other taxonomy rule parameters in taxonomy section of %s: %s"},
    {2, 1553, "In taxonomy section of %s, max prefixes (%d) exceeded"},
    {2, 1554, "In taxonomy section of %s, max suffixed (%d) exceeded"},
    {2, 1555, "In taxonomy section of %s, max no breaks (%d) exceeded"},
    {2, 1556, "Invalid character in cron section of %s. Line is: %s"},
    {2, 1557, "Number out of range in cron section of %s. Line is: %s"},
    {2, 1558, "Invalid * in cron section of %s. Line is: %s"},
    {2, 1559, "Expecting number before , in cron section of %s. Line is: %s"},
    {2, 1560, "Expecting number before - in cron section of %s. Line is: %s"},
    {2, 1561, "Invalid line in %s file starting with: %s"},
    {2, 1562, "In the file %s: processor %d specified for database %s is not in ProcessorSet="},
    {2, 1563, "ProcessorSet= in %s specifies unavailable processor - %s"},
    {2, 1565, "In the file %s: there are %d threads for database '%s'. Too many processors named"},
    {2, 1566, "Error in WWW section of %s: %s"},
    {2, 1567, "A taxonomy rule with duplicate number %d has been encountered"},
    {2, 1568, "Empty ICAT filter is not allowed. Specify simply 'C' if you are not sure."},

    // Family 8: XML files
    {1, 2049, "XML library failure with error: %s"},
    {1, 2050, "XML document doesn't contain a root element"},
    {1, 2051, "Table '%s' is not found amongst children of the current node"},
    {1, 2052, "At least one record in a table doesn't have the required field '%s'"},
    {1, 2053, "Field '%s' contains data in wrong format: %s"},
    {1, 2054, "XML-schema file cannot be stored locally. Check directory permissions."},
    {1, 2055, "Cannot find %s element"},
    {1, 2056, "Memory allocation failed when working with XML: %s"},

    // Family 9: Fetching configuration files from the search server
    {1, 2305, "Http-transmission failed with error: %s"},
    {1, 2306, "Invalid URL: %s"},
    {1, 2307, "The Parvex service is not running. Unable to retrieve configuration file."},
    {1, 2308, "Wininet failure: %s"},

    // Family 10: Modifications applied to peptides and the fragment calculator
    {1, 2561, "A conflict between two or more modifications detected"},
    {1, 2562, "Vector with variable modifications positions/quantitities is not valid"},
    {1, 2563, "Protein-terminal or terminal residue-specific mods can only be variable - %s"},
    {1, 2564, "Empty or inconsistent peptide"},
    {1, 2565, "Double charged ions are not allowed on series %d"},
    {1, 2566, "Cannot iterate peptides without enzyme specificity"},
    {1, 2567, "A modification is missing (perhaps, wasn't found in configuration files)"},

    // Family 11: Taxonomy choices file
    {1, 2817, "Taxonomy file %s: expected (Title:...) instead of (%s)"},
    {1, 2818, "Taxonomy file %s: sorry, a comma (,) is not allowed in a title (%s)"},
    {1, 2819, "Taxonomy file %s: the following line cannot be parsed - (%s)"},
    {1, 2820, "Taxonomy file %s: missing end of taxonomy choice definition - (%s)"},

    // Family 16: Users and groups
    {2, 4096, "Invalid session ID "},
    {2, 4097, "Administrator rights are required to add, delete or change users or groups"},
    {2, 4098, "Failed to add new user - there is already another user (%s) with this id (%d) "},
    {2, 4099, "Failed to add new user - there is already another user with this name (%s) "},
    {2, 4100, "Invalid user name - names cannot contain the characters: %s"},
    {2, 4101, "User name (%s) not found"},
    {2, 4102, "User ID (%d) not found"},
    {2, 4103, "Failed to add new group - there is already another group (%s) with this id (%d) "},
    {2, 4104, "Failed to add new group - there is already another group with this name (%s) "},
    {2, 4105, "Invalid group name - names cannot contain the characters: %s"},
    {2, 4107, "Group ID (%d) not found"},
    {2, 4106, "Group name (%s) not found"},
    {2, 4108, "Failed to load the main security configuration files"},
    {2, 4109, "Failed to load the user information for user: %s"},
    {2, 4110, "Failed to load the group information for group: %s"},
    {2, 4111, "The special system group '%s' cannot be deleted"},
    {2, 4112, "The special system user '%s' cannot be deleted"},
    {2, 4113, "The administrator user cannot be disabled"},
    {2, 4114, "The administrator rights cannot be removed from the administrator group"},
    {2, 4115, "The administrator user cannot be removed from the administrator group"},
    {2, 4116, "Failed to update group - the name has been changed, and there is already another group with this name (%s)"},
    {2, 4117, "Failed to update user - the name has been changed, and there is already another user with this name (%s)"},
    {2, 4118, "The old password is not correct (and you don't have administrator rights). Password not changed."},
    {2, 4119, "You cannot set a password for the guest user"},
    {2, 4120, "The password entered is too short. Minimum length required is: %d"},
    {2, 4121, "Failed to save the main security configuration files"},
    {2, 4122, "Insufficient acccess rights to update user profile for %s"},

    // Family 17: Login sessions
    {1, 4353, "%s is not a valid user"},
    {1, 4354, "You have entered an invalid password, %s - please try again [ec=%d]"},
    {1, 4355, "Can't find the session file requested"},
    {1, 4356, "Can't save the session file %s"},
    {1, 4357, "Session has timed out"},
    {1, 4358, "The option to check IP address is enabled and this is an attempt to open this session from a different ip address"},
    {1, 4359, "Your password has expired, %s - please enter a new password"},
    {1, 4360, "User is not logged in, so could not create a session "},
    {1, 4361, "The current session is invalid, but an attempt has been made to save parameters"},
    {1, 4362, "Cannot save parameters in this type of session (e.g. guest user, no authentication enabled"},
    {4, 4363, "The session has been terminated and is therefore no longer valid"},
    {1, 4364, "Unable to create a guest session - %s"},
    {1, 4365, "Unable to update session %s. Error %s"},
    {1, 4366, "Cannot login, your account (%s) has been disabled"},
    {1, 4367, "Cannot login as this user (%s) because the user type is not a 'normal' or 'fennary' user"},
    {1, 4368, "Cannot change your password to the same as the previous password"},
    {1, 4369, "Trying to use session %s from computer with ip address %s - please contact your administrator"},
    {1, 4370, "Trying to use session %s when logged into the web server as %s - please contact your administrator"},
    {1, 4371, "Trying to use session %s (USER_AGENT_STRING) when agent string is actually %s - please contact your administrator"},
    {1, 4372, "Trying to use command line session %s from a cgi application at ip address %s - please contact your administrator"},
    {2, 4373, "Failed to contact Fennary server. See previous error in log file."},
    {2, 4374, "Failed to get any fennary users - return from Fennary server was: %s"},
    {1, 4375, "Fennary connection id (%s) is not of the format expected"},
    {1, 4376, "Fennary password is probably invalid. Error return is: %s"},
    {1, 4377, "Fennary connection id has probably timed out. Error return is: %s"},
    {1, 4378, "The session file %s exists but we can't load it"},
    {1, 4379, "The 'type' of user (%s) needs to be changed to a Parvex Fennary user using the Parvex security administration application"},
    {1, 4380, "There is no need to login to this server - Parvex security is not enabled."},
    {1, 4381, "You cannot login from this screen, %s. Please login to Parvex Fennary first, and access the Parvex Home Page from Fennary."},

    // Family 18: Security audit
    {3, 4608, "Add user: name=%s, id=%d, type=%d, enabled=%d"},
    {3, 4609, "Delete user: name=%s, id=%d"},
    {3, 4610, "Update user %d: [old,new]. Name=[%s,%s], FullName=[%s,%s], pw_exp=[%ld,%ld], type=[%d,%d], email=[%s,%s], enabled=[%d,%d]"},
    {3, 4611, "Update user password for user id %d, name %s. Old p/w expiry=%ld. New p/w expiry=%ld"},
    {3, 4612, "Add group: name=%s, id=%d"},
    {3, 4613, "Delete group: name=%s, id=%d"},
    {3, 4614, "Updated group: id=%d, old name=%s, new name=%s. Added users=%s. Deleted users=%s. Changed tasks=%s"},

    // Family 19: Security call trace
    {6, 4864, "Called pv_security::getAllGroupIDs - list of %d ids returned"},
    {6, 4865, "Called pv_security::getGroup('%s') - returned successfully"},
    {6, 4866, "Called pv_security::getGroup('%s') - group not found"},
    {6, 4867, "Called pv_security::getUser('%s') - returned successfully"},
    {6, 4868, "Called pv_security::getUser('%s') - user not found"},
    {6, 4869, "Called pv_security::getUserFromID('%d') - returned user (%s) successfully"},
    {6, 4870, "Called pv_security::getUserFromID('%d') - user id not found"},
    {6, 4871, "Called pv_security::getAllUserIDs - list of %d ids returned"},
    {6, 4872, "Called pv_security::getGroupFromID('%d') - returned group (%s) successfully"},
    {6, 4873, "Called pv_security::getGroupFromID('%d') - group id not found"},
    {6, 4874, "Called pv_security::getPermittedTasksForUser('%s') - user name found, %d tasks returned"},
    {6, 4875, "Called pv_security::getPermittedTasksForUser('%s') - user name  not found"},
    {6, 4876, "Called pv_security::updateAllSessionFiles - %d files potentially updated"},
    {6, 4877, "Called pv_security::getFennaryUsers - url %s"},
    {6, 4878, "Called pv_security::getFennaryUsers - return string from URL is: %s"},
    {6, 4879, "Called pv_security::getFennaryUsers - list of %d ids returned"},
    {6, 4880, "Called pv_security_session::validateFennaryPassword - url %s"},
    {6, 4881, "Called pv_security_session::validateFennaryPassword - return string from URL is: %s"},
    {6, 4882, "Called pv_security_session::validateFennaryPassword - OK"},
    {6, 4883, "Called pv_security_session::verifyFennaryConnection - url %s"},
    {6, 4884, "Called pv_security_session::verifyFennaryConnection - OK"},
    {6, 4912, "Called pv_session::pv_session(%s)"},
    {6, 4913, "Cookie from pv_session::pv_session() = %s"},
    {6, 4914, "Loading session (%s)"},
    {3, 4915, "Called pv_session::pv_session(%s,[password])"},
    {3, 4916, "Called pv_session::pv_session(%s,[connectionID],%s)"},
    {6, 4917, "Called pv_session::canResultsFileBeViewed(%d) - return %d"},

    // Family 20: Quantitation configuration file
    {2, 5120, "Failed to load quantitation configuration file: %s"},
    {2, 5121, "Failed to save quantitation configuration file: %s"},

    // Family 21: Unimod configuration file
    {2, 5376, "Failed to load unimod xml file: %s"},
    {2, 5377, "Failed to save unimod xml file: %s"},

    // Family 22: XML schema files
    {2, 5632, "Failed to load xml schema file: %s"},
    {2, 5633, "Failed to save xml schema file: %s"},

    // Family 23: Buffer compression
    {2, 5888, "Failed to determine endian - assuming little endian"},
    {1, 5889, "Insufficient memory to compress/decompress the data"},
    {1, 5890, "Buffer too small - %lu"},
    {1, 5891, "Compressed data is invalid"},
    {1, 5892, "Unknown zip error"},
    {2, 5893, "Expected length of uncompressed data (%u) differs from actual length (%lu)"},
    {1, 5894, "Uncompressed data longer (%lu) than maxium permitted (%lu)"},
    {1, 5895, "Cannot compress zero length data"},

    // Family 24: Processors and installer update of the main configuration file
    {3, 6144, "Detected %d logical processors per physical CPU"},
    {2, 6145, "Failed to get CPU information. Assuming single core and no hyper-threading"},
    {3, 6146, "Setting number of threads to %d"},
    {3, 6147, "Successfully loaded not.parvex.dat from %s"},
    {3, 6148, "Successfully loaded existing parvex.dat from %s"},
    {3, 6149, "Appended taxonomy section %d"},
    {3, 6150, "Adding entry for SwissProt to parvex.dat"},
    {2, 6151, "No entry for SwissProt found in not.parvex.dat"},
    {2, 6152, "Changed taxonomy entry for %s"},
    {2, 6153, "Added parse rule number %d"},
    {1, 6154, "Failed to added parse rule required for SwissProt - too many rules already in parvex.dat?"},
    {3, 6155, "Added %s %s to the options section of parvex.dat"},
    {3, 6156, "Set the value of %s to %s in the options section of parvex.dat"},
    {3, 6157, "Set the value of %s to %s in the cluster section of parvex.dat"},
    {1, 6158, "Failed to determine the hostname"},
    {1, 6159, "No SubClusterSet entry in parvex.dat"},
    {3, 6160, "Changed %s parse rule from rule %d to %d"},

    {0, -1, nullptr},
};

}  // namespace

const pv_error_row* pv_errorTable() { return kRows; }

const pv_error_row* pv_lookUpErrorRow(int code) {
  for (const pv_error_row* row = kRows; row->code != -1; ++row) {
    if (row->code == code) return row;
  }
  return nullptr;
}

}  // namespace halvorn
