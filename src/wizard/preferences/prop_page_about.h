#pragma once

#include <string>

#include "platform/ui/property_page_model.h"
#include "app/wizard_context.h"

namespace wizard {

class UpdateChecker;

// The preference page "About" (106): a description of the program, a link to the maker's web
// site, the program's version and, when the process has loaded the engine library, the
// engine's version; "Update Wizard" opens the update check.
class PropPageAbout : public plat::ui::PropertyPageModel {
 public:
  static constexpr int kTemplateId = 106;
  static constexpr int kDescription = 1025;
  static constexpr int kWebLink = 1049;
  static constexpr int kProgramVersion = 1050;
  static constexpr int kEngineVersion = 1060;
  static constexpr int kUpdate = 1057;
  // The description's font is the page's font with its height times this factor (truncated).
  static constexpr double kDescriptionFontScale = 1.1;

  // `updateChecker` may be null (then "Update Wizard" does nothing); `webSite` is the link's
  // address.
  PropPageAbout(const WizardContext& context, UpdateChecker* updateChecker, const std::wstring& webSite);

  // The description's font height for a page font of `height`.
  static int descriptionFontHeight(int height) { return static_cast<int>(height * kDescriptionFontScale); }
  const std::wstring& webSite() const { return webSite_; }

 protected:
  void onInit() override;
  void onCommand(int id) override;

 private:
  WizardContext context_;
  UpdateChecker* updateChecker_;
  std::wstring webSite_;
};

}  // namespace wizard
