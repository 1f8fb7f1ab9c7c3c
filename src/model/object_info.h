// The base of every metadata object of the conversion model (database, table, query, field,
// index, foreign key): run-time identity, target and source names, source and mapped types,
// selection, name case mode and a stored verdict, saved through the host serializer.
#pragma once

#include <cstdint>

#include "model/class_factory.h"
#include "model/db_types.h"
#include "model/serializer.h"
#include "platform/text.h"

class CZelObjectInfo {
 public:
  // Length and LengthMapped -1, State 1, Selected 1, everything else empty or 0, and a fresh
  // GUID text as ID.
  CZelObjectInfo();
  // Copies every member, ID, Verified and the resolved mark included: a copy has the same
  // identity as its original.
  CZelObjectInfo(const CZelObjectInfo& other) = default;
  CZelObjectInfo& operator=(const CZelObjectInfo& other) = default;

  virtual ~CZelObjectInfo();

  virtual int GetSelected() const;
  // Stores the flag. Owning infos override it to pass the change on to their children or to
  // tell their owner.
  virtual void SetSelected(int selected);
  // Case mode of the readers of names and types: 1 upper case, 2 lower case, else unchanged.
  virtual int16_t GetLowerCase() const;
  virtual void SetLowerCase(int16_t mode);
  // The run-time identity (a GUID text); never saved.
  virtual ZelString GetID() const;
  // Stores the text unchanged.
  virtual void SetID(const ZelString& id);
  // ID becomes a fresh GUID text in registry form (38 characters); unchanged if the system's
  // random source fails.
  virtual void NewID();
  // Name on the target, with the case mode applied.
  virtual ZelString GetName() const;
  // Whether this class's GetName equals `name` exactly, compared without making the name:
  // searches of long lists by name call it for every entry.
  bool NameEquals(ZelStringView name) const;
  // Stores the name trimmed of white space at both ends.
  virtual void SetName(const ZelString& name);
  // Name on the source, as stored.
  virtual ZelString GetSrcName() const;
  // Stores the name untrimmed.
  virtual void SetSrcName(const ZelString& name);
  // The database kind of the object's class: 0 for the framework bases.
  virtual DBTypes GetDBType() const;
  // Source type text, with the case mode applied.
  virtual ZelString GetType() const;
  // Stores the text trimmed.
  virtual void SetType(const ZelString& type);
  // Same as GetType and SetType.
  virtual ZelString GetTypeAlias() const;
  virtual void SetTypeAlias(const ZelString& type);
  // Complete target type text, with the case mode applied.
  virtual ZelString GetTypeMappedString() const;
  // On a field info: TypeMappedString becomes its SQL type string, with ", COLLATE %s"
  // appended for a non-empty collation. On any other info nothing happens.
  virtual void UpdateTypeMappedString();
  // Target type name, with the case mode applied.
  virtual ZelString GetTypeMapped() const;
  // Stores the text trimmed.
  virtual void SetTypeMapped(const ZelString& type);
  virtual int32_t GetLength() const;
  virtual void SetLength(int32_t length);
  virtual int32_t GetLengthMapped() const;
  virtual void SetLengthMapped(int32_t length);
  virtual int32_t GetScale() const;
  virtual void SetScale(int32_t scale);
  virtual int32_t GetScaleMapped() const;
  virtual void SetScaleMapped(int32_t scale);
  // A value kept for the host.
  virtual int32_t GetState() const;
  virtual void SetState(int32_t state);
  // The verdict: here the stored Correct. Classes that judge themselves override it; a check
  // may record what it found in Correct and Verified (see MarkCorrect, MarkVerified).
  virtual ZelTypeErrors GetCorrect() const;
  virtual void SetCorrect(int correct);
  // Values kept for the host; the library only stores, copies and saves them.
  virtual int32_t GetDbTypeSrcLast() const;
  virtual void SetDbTypeSrcLast(int32_t kind);
  virtual int32_t GetDbTypeSrcCur() const;
  virtual void SetDbTypeSrcCur(int32_t kind);
  virtual int32_t GetAutoIncrMapped() const;
  virtual void SetAutoIncrMapped(int32_t flag);
  virtual int32_t GetUnsignedMapped() const;
  virtual void SetUnsignedMapped(int32_t flag);
  virtual int32_t GetIndexOff() const;
  virtual void SetIndexOff(int32_t value);
  // Writes the stored members (no case mode, no verdict computation) into "Options"
  // (Selected, LowerCase) and "Common" (names, types, numbers) of the open section, both
  // opened with create 1. Derived classes call this first, then reopen with create 0.
  virtual void Serialize(CZelSerializer& serializer) const;
  // Reads what Serialize writes, assigning members directly (no trimming). SrcName is taken
  // from "Common", else from "Options" (where older saves kept it); a missing Length,
  // LengthMapped, Scale or ScaleMapped keeps the current value, other missing numbers read
  // as 0, Selected as 1. The factory is not used here.
  virtual void UnSerialize(CZelSerializer& serializer, CZelClassFactory& factory);
  // Takes over the choices of `src` through its readers: Name (src's case mode applied),
  // Type (GetTypeAlias), TypeMapped, TypeMappedString, lengths, scales, DataType, State,
  // Correct (src's computed GetCorrect), DbTypeSrcLast, DbTypeSrcCur, Selected, LowerCase,
  // AutoIncrMapped, UnsignedMapped and IndexOff. ID, SrcName and Verified stay.
  virtual void CopyFrom(const CZelObjectInfo& src);
  // A new object of the same class made by its copy constructor; the caller owns it. A
  // nonzero `only_selected` asks table and database infos to copy only selected children.
  virtual CZelObjectInfo* Clone(int only_selected) const = 0;
  virtual bool operator==(const CZelObjectInfo& other) const = 0;
  virtual bool operator!=(const CZelObjectInfo& other) const = 0;

  // The abstract data kind. Field infos add a virtual GetDataType of their own.
  DataTypes GetDataType() const;
  void SetDataType(DataTypes type);
  // Set to 1 when a query's check passes and read by the query name resolution; not saved.
  int GetVerified() const;
  void SetVerified(int verified);
  // Copied with the object and read by the query name resolution on a field; not saved.
  int GetResolvedMark() const;
  void SetResolvedMark(int mark);

 protected:
  // For const checks and lookups that record their outcome (the query check and its field
  // lookups): they store Correct or Verified without being mutators themselves.
  void MarkCorrect(int correct) const;
  void MarkVerified(int verified) const;

 private:
  ZelString id_;
  ZelString src_name_;
  ZelString type_;
  ZelString type_mapped_;
  ZelString type_mapped_string_;
  int32_t length_ = -1;
  int32_t length_mapped_ = -1;
  int32_t scale_ = 0;
  int32_t scale_mapped_ = 0;
  int32_t data_type_ = dtUnknown;
  int32_t state_ = 1;
  mutable int32_t correct_ = teCorrect;
  int32_t db_type_src_last_ = 0;
  int32_t db_type_src_cur_ = 0;
  int32_t auto_incr_mapped_ = 0;
  int32_t unsigned_mapped_ = 0;
  int32_t index_off_ = 0;
  ZelString name_;
  int32_t selected_ = 1;
  int16_t lower_case_ = 0;
  mutable int32_t verified_ = 0;
  int32_t resolved_mark_ = 0;
};
