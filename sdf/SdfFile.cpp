#include "SdfFile.h"

#include "CfgFile.h"

SdfFile::~SdfFile() = default;

CfgFile::~CfgFile() = default;
