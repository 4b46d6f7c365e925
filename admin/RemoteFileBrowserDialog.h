// Browses the files in the storage of the connected unit.
#pragma once

#include "AdminDialog.h"

class RemoteFileBrowserDialog : public AdminDialog
{
    Q_OBJECT
public:
    explicit RemoteFileBrowserDialog(QWidget* parent = nullptr);
    ~RemoteFileBrowserDialog() override;
};
