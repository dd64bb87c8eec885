#pragma once

#include <string>
#include <vector>

namespace halvorn {

class pv_parvexresfile;

// Typed access to the search parameters stored in a results file: the search form's values
// (parameters section) and the masses the search used (masses section). Every getter looks
// its key up at the call; nothing is copied. Missing keys give "" for texts, -1 for integers
// and 0 for numbers unless a getter says otherwise. The file must outlive this object.
class pv_searchparams {
 public:
  explicit pv_searchparams(pv_parvexresfile& file);
  virtual ~pv_searchparams();

  // Parameters section.
  std::string getCOM();
  int getSEG();
  double getTOL();
  std::string getTOLU();
  double getITOL();
  std::string getITOLU();
  int getPFA();
  std::string getDB();
  std::string getMODS();
  // "Monoisotopic" or "Average" for those words in any letter case, else the value.
  std::string getMASS();
  std::string getCLE();
  std::string getFILENAME();
  std::string getQUE();
  std::string getSEARCH();
  std::string getUSERNAME();
  int getUSERID();  // 0 when missing
  std::string getUSEREMAIL();
  std::string getCHARGE();
  std::string getINTERMEDIATE();
  int getREPORT();
  std::string getFORMAT();
  std::string getFORMVER();
  std::string getIT_MODS();
  std::string getUSERField(int n);  // "USER%02d"
  double getPRECURSOR();
  std::string getTAXONOMY();
  std::string getREPTYPE();
  std::string getACCESSION();
  int getSUBCLUSTER();
  std::string getINSTRUMENT();
  bool getERRORTOLERANT();
  std::string getRULES();
  double getMinInternalMass();  // "INTERNALS" before the comma; 0 when missing or negative
  double getMaxInternalMass();  // after the comma; 700 when missing, without a comma or negative
  std::string getQUANTITATION() const;
  int getPEP_ISOTOPE_ERROR() const;
  int getDECOY() const;  // -1 missing or empty, 1 "on" / "1", else 0
  bool getOVERVIEW();
  bool getICAT();
  // Every parameter whose key begins with "_", in key order, as "key=value\n" lines.
  std::string getAllUSERParams() const;
  // "_errortolerantsearchparent", its job number turned into the plain decimal form when the
  // search server's "www.pl" is in the working folder.
  std::string getErrTolParentFilename();

  // Masses section (n from 1).
  double getResidueMass(char residue);  // 0 outside "A" to "Z"
  double getCTermMass();
  double getNTermMass();
  double getHydrogenMass() const;
  double getOxygenMass() const;
  double getCarbonMass() const;
  double getNitrogenMass() const;
  double getElectronMass() const;
  std::string getVarModsName(int n);
  double getVarModsDelta(int n);
  double getVarModsNeutralLoss(int n);
  std::vector<double> getVarModsNeutralLosses(int n);
  std::vector<double> getVarModsPepNeutralLoss(int n);
  std::vector<double> getVarModsReqPepNeutralLoss(int n);
  std::string getFixedModsName(int n);
  double getFixedModsDelta(int n);
  double getFixedModsNeutralLoss(int n);
  std::string getFixedModsResidues(int n);

 private:
  std::string text(const char* key) const;
  int integer(const char* key) const;
  double number(const char* key) const;
  std::string mass(const char* format, int n) const;
  // The number of a masses value (pv_parvexresfile::checkedNumber, naming the key).
  double massNumber(const std::string& text, const char* function, const char* format, int n) const;
  std::vector<double> numberList(const char* function, const char* format, int n) const;

  pv_parvexresfile& file_;
};

}  // namespace halvorn
