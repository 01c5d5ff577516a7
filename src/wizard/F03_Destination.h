// Page 3: the destination folder. The field is read-only; it changes only through the
// recorded location, the folder dialog, the default and the program-folder box.
#pragma once
#include <string>

#include "controls.h"
#include "host.h"

inline constexpr const char* kDefaultFolder = "C:\\Tallymar 6\\";
inline constexpr const char* kProgramFolderName = "Tallymar 6";
inline constexpr const char* kProgramFolder = "Tallymar 6\\";
inline constexpr const char* kProductKey = "\\SOFTWARE\\Corvane\\Tallymar\\";
inline constexpr const char* kInvalidFolderMessage = "The folder you selected is not valid for installation.";


class TFrame_03_Destination : public ui::TFrame {
public:
  explicit TFrame_03_Destination(install::THost& host);

  void LoadDefaultFolder();
  std::string GetFolder() const { return Edit1.Text(); }

  void BrowseButtonClick(ui::TObject* Sender);
  void CurrentButtonClick(ui::TObject* Sender);
  void DefaultButtonClick(ui::TObject* Sender);
  void RootFolderCheckClick(ui::TObject* Sender);
  void NetworkButtonClick(ui::TObject* Sender);

  ui::TPanel Panel1;
  ui::TBevel Bevel1;
  ui::TLabel Label1;
  ui::TLabel Label2;
  ui::TLabel Label3;
  ui::TLabel Label4;
  ui::TEdit Edit1;
  ui::TCheckBox RootFolderCheck;
  ui::TButton NetworkButton;
  ui::TButton BrowseButton;
  ui::TButton CurrentButton;
  ui::TButton DefaultButton;

private:
  install::THost& FHost;
};

// The folder-name rules of the program-folder box, apart from the page for testing.
std::string AddProgramFolder(const std::string& path);
std::string RemoveProgramFolder(const std::string& path);
