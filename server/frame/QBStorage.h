// The scripting interface of the server module QBStorage: identifiers of its type
// library, classes and interfaces, and the three dual interfaces in function-table
// order (after IUnknown and IDispatch). Every member returns an HRESULT; a property
// get is named get_<Property>.
#pragma once

#include "QBStorageClasses.h"
#include "com/Automation.h"

// CIDentity::InternalQueryInterface hands out IIDentity for IID_IIDentity and also for IUnknown
// and IDispatch.
inline constexpr IID IID_IIDentity = com::Guid("80A43379-5E1C-43FB-96A5-0D64447A34E6");
inline constexpr IID IID_IPasscards = com::Guid("F11CF4D9-66F6-46BC-BFC1-14896DD04A6A");
inline constexpr IID IID_IIdentityCtr = com::Guid("F67880B5-6A67-448E-B73B-B37DB7512843");

// The nType argument of ShowErrorMsg and ShowInformationMsg.
enum eMSG_TYPE { eOK = 1, eYESNO = 2 };

// The order of the pure virtual members is the function table that clients call through, so
// reordering, removing or inserting one before the end changes which member a compiled client
// reaches.
struct IIDentity : IDispatch {
    virtual HRESULT SetKeyValue(BSTR bsKeyName, BSTR bsvalue) = 0;
    virtual HRESULT GetKeyValue(BSTR* bsKey, BSTR bsFileType) = 0;
    virtual HRESULT WriteToFile(BSTR bsKeyName, BSTR bsFileType) = 0;
    virtual HRESULT get_Count(LONG* pVal) = 0;
    // Returns the name, value and a count through three out pointers; CIDentity answers E_POINTER
    // if any of them is null.
    virtual HRESULT GetKeyInfo(BSTR bsKey, BSTR* bsKeyName, BSTR* bsvalue, LONG* nCount) = 0;
    virtual HRESULT RemoveElements() = 0;
    virtual HRESULT DeleteIdentity(BSTR bsID) = 0;
    virtual HRESULT ValidatePassword(LONG* bValue) = 0;
    virtual HRESULT Export() = 0;
    virtual HRESULT Import() = 0;

  protected:
    // Protected and non-virtual, so an object cannot be deleted through an interface pointer; its
    // lifetime goes by the reference count of IUnknown.
    ~IIDentity() = default;
};

// Shares member names with IIDentity but in a different order, so the two tables are not
// interchangeable.
struct IPasscards : IDispatch {
    virtual HRESULT SetKeyValue(BSTR bsName, BSTR bsvalue) = 0;
    virtual HRESULT GetKeyInfo(BSTR bsKey, BSTR* bsKeyName, BSTR* bsvalue, LONG* lCount) = 0;
    virtual HRESULT WriteToFile(BSTR bsKeyName, BSTR bsFileType) = 0;
    virtual HRESULT GetKeyValue(BSTR* bsKeyName, BSTR bsFileType) = 0;
    virtual HRESULT get_Count(LONG* pVal) = 0;
    virtual HRESULT WriteToUndelFile(BSTR bsKeyName, BSTR bsFileType) = 0;

  protected:
    ~IPasscards() = default;
};

struct IIdentityCtr : IDispatch {
    virtual HRESULT SetKeyValue(BSTR bsName, BSTR bsvalue) = 0;
    virtual HRESULT WriteToFile(BSTR bsName, BSTR bsType) = 0;
    // Unlike the member of the same name in IIDentity, the count here is an input and the result
    // comes back through pResult.
    virtual HRESULT GetKeyInfo(BSTR bsKey, LONG lCount, LONG* pResult) = 0;
    virtual HRESULT GetKeyValue(BSTR bsFileType, BSTR* bsKey) = 0;
    virtual HRESULT get_Count(LONG* pVal) = 0;
    virtual HRESULT get_KeyValue(VARIANT* pVal) = 0;
    virtual HRESULT SetProfile(VARIANT* bsProfName) = 0;
    virtual HRESULT get_KeyName(VARIANT* pVal) = 0;
    virtual HRESULT SetKeyName(BSTR bsKey) = 0;
    virtual HRESULT SetValue(BSTR bsKeyValue) = 0;
    virtual HRESULT GetValue(VARIANT* vtKeyValue) = 0;
    virtual HRESULT SetCount(LONG lCount) = 0;
    virtual HRESULT GetMapCount(VARIANT* vtCount) = 0;
    virtual HRESULT RemoveElements() = 0;
    virtual HRESULT DeleteIdentity(BSTR bsID) = 0;
    virtual HRESULT GetUserName(BSTR* bsUserName) = 0;
    virtual HRESULT ValidatePassword(LONG* bValue) = 0;
    virtual HRESULT get_AppPath(BSTR* pVal) = 0;
    virtual HRESULT ShowHelp() = 0;
    virtual HRESULT ShowPasswordGeneratorDlg() = 0;
    virtual HRESULT IdentityToBeSelected(BSTR* pVal) = 0;
    virtual HRESULT ShowAboutDlg() = 0;
    // nType takes an eMSG_TYPE value, eOK or eYESNO; the answer comes back through lResult.
    virtual HRESULT ShowErrorMsg(BSTR bsMsg, int nType, int* lResult) = 0;
    virtual HRESULT ShowInformationMsg(BSTR bsInfo, int nType, int* lResult) = 0;
    virtual HRESULT ChangePassword() = 0;
    virtual HRESULT Export() = 0;
    virtual HRESULT Import() = 0;

  protected:
    ~IIdentityCtr() = default;
};
