// The About box.
#include "app/about_dlg.h"

#include "app/resources.h"

CAboutDlg::CAboutDlg(ui::Dialog* parent) : ui::Dialog(loadDialogTemplate(IDD_ABOUTBOX), parent) {
  installResources();
}

// The box has no values to exchange.
void CAboutDlg::DoDataExchange(ui::DataExchange& /*exchange*/) {}
