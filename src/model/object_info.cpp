/*
 * Stores the properties shared by all metadata objects and moves them between objects and the
 * host's serializer. Names and type texts are kept as stored, and the case mode is applied only
 * when they are read, so a change of mode loses nothing. Saving and loading use the members
 * directly, while CopyFrom goes through the source's readers and so takes over what they show,
 * case mode included.
 */
#include "model/object_info.h"

#include "model/field_info.h"
#include "platform/guid.h"

namespace {

// The case mode applied to a text for the readers: 1 upper, 2 lower, else unchanged.
ZelString ApplyCase(const ZelString& text, int16_t mode) {
  if (mode == 1) return zel::ToUpper(text);
  if (mode == 2) return zel::ToLower(text);
  return text;
}

}  // namespace

// During construction this call reaches this class's NewID, not an override. If no GUID can be
// made, the ID stays empty.
CZelObjectInfo::CZelObjectInfo() { NewID(); }

CZelObjectInfo::~CZelObjectInfo() = default;

int CZelObjectInfo::GetSelected() const { return selected_; }
void CZelObjectInfo::SetSelected(int selected) { selected_ = selected; }
int16_t CZelObjectInfo::GetLowerCase() const { return lower_case_; }
void CZelObjectInfo::SetLowerCase(int16_t mode) { lower_case_ = mode; }
ZelString CZelObjectInfo::GetID() const { return id_; }
void CZelObjectInfo::SetID(const ZelString& id) { id_ = id; }

void CZelObjectInfo::NewID() {
  // The GUID is made in a local text so that a failure leaves the old ID untouched.
  ZelString id;
  if (zel::NewGuidText(id)) id_ = id;
}

// With "Order" stored, mode 1 reads "ORDER", and going back to mode 0 reads "Order" again.
ZelString CZelObjectInfo::GetName() const { return ApplyCase(name_, lower_case_); }

bool CZelObjectInfo::NameEquals(ZelStringView name) const {
  // Comparing lengths first relies on the case change working character by character, which keeps
  // the length. With "Order" stored and mode 1, "ORDER" matches and "Order" does not.
  if (name.size() != name_.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    // As ApplyCase changes each character.
    const char16_t c = lower_case_ == 1   ? zel::ToUpper(name_[i])
                       : lower_case_ == 2 ? zel::ToLower(name_[i])
                                          : name_[i];
    if (c != name[i]) return false;
  }
  return true;
}
void CZelObjectInfo::SetName(const ZelString& name) { name_ = zel::Trim(name); }
ZelString CZelObjectInfo::GetSrcName() const { return src_name_; }
void CZelObjectInfo::SetSrcName(const ZelString& name) { src_name_ = name; }
DBTypes CZelObjectInfo::GetDBType() const { return kDBTypeFramework; }
ZelString CZelObjectInfo::GetType() const { return ApplyCase(type_, lower_case_); }
void CZelObjectInfo::SetType(const ZelString& type) { type_ = zel::Trim(type); }
// Goes through the virtual GetType, so a class that overrides only GetType changes the alias too,
// and with it the type that CopyFrom takes over.
ZelString CZelObjectInfo::GetTypeAlias() const { return GetType(); }
void CZelObjectInfo::SetTypeAlias(const ZelString& type) { SetType(type); }

ZelString CZelObjectInfo::GetTypeMappedString() const {
  return ApplyCase(type_mapped_string_, lower_case_);
}

// The cast finds out at run time whether this object is a field, the only kind with an SQL type
// string and a collation. A type string "varchar(20)" with collation "C" gives "varchar(20),
// COLLATE C". The text is a snapshot: later changes to the field don't show until this is called
// again.
void CZelObjectInfo::UpdateTypeMappedString() {
  const auto* field = dynamic_cast<const CZelFieldInfo*>(this);
  if (field == nullptr) return;
  ZelString text = field->GetSQLTypeString();
  const ZelString collate = field->GetCollate();
  if (!collate.empty()) text += zel::Format(u", COLLATE %s", {collate});
  type_mapped_string_ = text;
}

ZelString CZelObjectInfo::GetTypeMapped() const { return ApplyCase(type_mapped_, lower_case_); }
void CZelObjectInfo::SetTypeMapped(const ZelString& type) { type_mapped_ = zel::Trim(type); }
int32_t CZelObjectInfo::GetLength() const { return length_; }
void CZelObjectInfo::SetLength(int32_t length) { length_ = length; }
int32_t CZelObjectInfo::GetLengthMapped() const { return length_mapped_; }
void CZelObjectInfo::SetLengthMapped(int32_t length) { length_mapped_ = length; }
int32_t CZelObjectInfo::GetScale() const { return scale_; }
void CZelObjectInfo::SetScale(int32_t scale) { scale_ = scale; }
int32_t CZelObjectInfo::GetScaleMapped() const { return scale_mapped_; }
void CZelObjectInfo::SetScaleMapped(int32_t scale) { scale_mapped_ = scale; }
int32_t CZelObjectInfo::GetState() const { return state_; }
void CZelObjectInfo::SetState(int32_t state) { state_ = state; }
ZelTypeErrors CZelObjectInfo::GetCorrect() const { return static_cast<ZelTypeErrors>(correct_); }
void CZelObjectInfo::SetCorrect(int correct) { correct_ = correct; }
int32_t CZelObjectInfo::GetDbTypeSrcLast() const { return db_type_src_last_; }
void CZelObjectInfo::SetDbTypeSrcLast(int32_t kind) { db_type_src_last_ = kind; }
int32_t CZelObjectInfo::GetDbTypeSrcCur() const { return db_type_src_cur_; }
void CZelObjectInfo::SetDbTypeSrcCur(int32_t kind) { db_type_src_cur_ = kind; }
int32_t CZelObjectInfo::GetAutoIncrMapped() const { return auto_incr_mapped_; }
void CZelObjectInfo::SetAutoIncrMapped(int32_t flag) { auto_incr_mapped_ = flag; }
int32_t CZelObjectInfo::GetUnsignedMapped() const { return unsigned_mapped_; }
void CZelObjectInfo::SetUnsignedMapped(int32_t flag) { unsigned_mapped_ = flag; }
int32_t CZelObjectInfo::GetIndexOff() const { return index_off_; }
void CZelObjectInfo::SetIndexOff(int32_t value) { index_off_ = value; }

// Writes the members and not the readers' results, because the case mode is saved separately: a
// name saved in upper case could not get its stored spelling back after loading. For the same
// reason Correct is the stored value, even where a class overrides GetCorrect.
void CZelObjectInfo::Serialize(CZelSerializer& serializer) const {
  serializer.OpenSection(u"Options", 1);
  serializer.WriteInt(u"Selected", selected_);
  serializer.WriteInt(u"LowerCase", lower_case_);
  // Closing returns to the object's own section, so "Common" becomes a sibling of "Options" and
  // not its child.
  serializer.CloseSection();

  serializer.OpenSection(u"Common", 1);
  serializer.WriteString(u"Name", name_, 0);
  serializer.WriteString(u"Type", type_, 0);
  serializer.WriteString(u"TypeMapped", type_mapped_, 0);
  serializer.WriteString(u"TypeMappedString", type_mapped_string_, 0);
  serializer.WriteString(u"SrcName", src_name_, 0);
  serializer.WriteInt(u"Length", length_);
  serializer.WriteInt(u"LengthMapped", length_mapped_);
  serializer.WriteInt(u"Scale", scale_);
  serializer.WriteInt(u"ScaleMapped", scale_mapped_);
  serializer.WriteInt(u"DataType", data_type_);
  serializer.WriteInt(u"State", state_);
  serializer.WriteInt(u"Correct", correct_);
  serializer.WriteInt(u"DbTypeSrcLast", db_type_src_last_);
  serializer.WriteInt(u"DbTypeSrcCur", db_type_src_cur_);
  serializer.WriteInt(u"AutoIncrMapped", auto_incr_mapped_);
  serializer.WriteInt(u"UnsignedMapped", unsigned_mapped_);
  serializer.WriteInt(u"IndexOff", index_off_);
  serializer.CloseSection();
}

void CZelObjectInfo::UnSerialize(CZelSerializer& serializer, CZelClassFactory& factory) {
  (void)factory;
  // Create 0 keeps loading from adding sections to the saved data; with a section missing, the
  // reads below yield their defaults.
  serializer.OpenSection(u"Options", 0);
  // Must come before the read from "Common", which uses this value as its default.
  src_name_ = serializer.ReadString(u"SrcName", u"", 0);
  selected_ = serializer.ReadInt(u"Selected", 1);
  lower_case_ = static_cast<int16_t>(serializer.ReadInt(u"LowerCase", 0));
  serializer.CloseSection();

  serializer.OpenSection(u"Common", 0);
  name_ = serializer.ReadString(u"Name", u"", 0);
  type_ = serializer.ReadString(u"Type", u"", 0);
  type_mapped_ = serializer.ReadString(u"TypeMapped", u"", 0);
  type_mapped_string_ = serializer.ReadString(u"TypeMappedString", u"", 0);
  // If "Options" gave "SRC_A" and "Common" has no SrcName, "SRC_A" stays; a SrcName present in
  // "Common" wins, even an empty one.
  src_name_ = serializer.ReadString(u"SrcName", src_name_, 0);
  // The current value serves as the default, so a new object loaded from data without Length keeps
  // -1.
  length_ = serializer.ReadInt(u"Length", length_);
  length_mapped_ = serializer.ReadInt(u"LengthMapped", length_mapped_);
  scale_ = serializer.ReadInt(u"Scale", scale_);
  scale_mapped_ = serializer.ReadInt(u"ScaleMapped", scale_mapped_);
  data_type_ = serializer.ReadInt(u"DataType", 0);
  state_ = serializer.ReadInt(u"State", 0);
  correct_ = serializer.ReadInt(u"Correct", 0);
  db_type_src_last_ = serializer.ReadInt(u"DbTypeSrcLast", 0);
  db_type_src_cur_ = serializer.ReadInt(u"DbTypeSrcCur", 0);
  auto_incr_mapped_ = serializer.ReadInt(u"AutoIncrMapped", 0);
  unsigned_mapped_ = serializer.ReadInt(u"UnsignedMapped", 0);
  index_off_ = serializer.ReadInt(u"IndexOff", 0);
  serializer.CloseSection();
}

// Assigns the members directly, so overridden setters don't run: copying Selected this way neither
// passes the flag to children nor tells an owner. Source values come through virtual readers where
// there are any, so overrides in the source's class take effect.
void CZelObjectInfo::CopyFrom(const CZelObjectInfo& src) {
  // The case mode becomes part of the stored text. From a source holding "Order" in mode 1 this
  // object stores "ORDER", and setting its mode to 0 later does not bring "Order" back.
  name_ = src.GetName();
  type_ = src.GetTypeAlias();
  type_mapped_ = src.GetTypeMapped();
  type_mapped_string_ = src.GetTypeMappedString();
  length_ = src.GetLength();
  length_mapped_ = src.GetLengthMapped();
  scale_ = src.GetScale();
  scale_mapped_ = src.GetScaleMapped();
  // GetDataType is not virtual in this class, so this reads the source's base member even when the
  // source is a field with a GetDataType of its own.
  data_type_ = src.GetDataType();
  state_ = src.GetState();
  // May run a whole check in a class that judges itself; its result is stored here as a plain
  // value.
  correct_ = src.GetCorrect();
  db_type_src_last_ = src.GetDbTypeSrcLast();
  db_type_src_cur_ = src.GetDbTypeSrcCur();
  selected_ = src.GetSelected();
  lower_case_ = src.GetLowerCase();
  auto_incr_mapped_ = src.GetAutoIncrMapped();
  unsigned_mapped_ = src.GetUnsignedMapped();
  index_off_ = src.GetIndexOff();
}

DataTypes CZelObjectInfo::GetDataType() const { return static_cast<DataTypes>(data_type_); }
void CZelObjectInfo::SetDataType(DataTypes type) { data_type_ = type; }
// Neither saving, loading nor CopyFrom touches this flag; only the copy constructor and assignment
// carry it over.
int CZelObjectInfo::GetVerified() const { return verified_; }
void CZelObjectInfo::SetVerified(int verified) { verified_ = verified; }
int CZelObjectInfo::GetResolvedMark() const { return resolved_mark_; }
void CZelObjectInfo::SetResolvedMark(int mark) { resolved_mark_ = mark; }
// Can write in a const method because the member is mutable. It bypasses any override of
// SetCorrect, and it means that a const check may still change the object it is called on.
void CZelObjectInfo::MarkCorrect(int correct) const { correct_ = correct; }
void CZelObjectInfo::MarkVerified(int verified) const { verified_ = verified; }
