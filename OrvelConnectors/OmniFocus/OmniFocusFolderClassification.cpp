/*
 * Builds the default classification of an OmniFocus folder and converts classifications to and
 * from JSON and hash values. The encoder and decoder share four keys, so both must change together
 * or stored records stop decoding.
 */
#include "OrvelConnectors/OmniFocus/OmniFocusFolderClassification.h"

#include "OrvelConnectors/Classification/ClassificationHash.h"
#include "OrvelCore/Support/Json.h"

namespace orvel {

OmniFocusFolderClassification OmniFocusFolderClassification::unclassified(const std::string& folderName) {
    return {folderName, Office::chiefOfStaff(), Sensitivity::restricted, true};
}

Json Codec<OmniFocusFolderClassification>::encode(const OmniFocusFolderClassification& value) {
    // The calls are qualified because plain `encode` would find this member function and hide the
    // namespace's own.
    return Json{{"folderName", value.folderName},
                {"office", orvel::encode(value.office)},
                {"sensitivity", orvel::encode(value.sensitivity)},
                {"isDefault", value.isDefault}};
}

OmniFocusFolderClassification Codec<OmniFocusFolderClassification>::decode(const Decoder& decoder) {
    decoder.expectObject();
    return {decoder.required<std::string>("folderName"), decoder.required<Office>("office"),
            decoder.required<Sensitivity>("sensitivity"), decoder.required<bool>("isDefault")};
}

}  // namespace orvel

std::size_t std::hash<orvel::OmniFocusFolderClassification>::operator()(
    const orvel::OmniFocusFolderClassification& value) const noexcept {
    // Covers the same four fields as the defaulted equality, so equal values hash alike.
    return orvel::classificationHash(value.folderName, value.office, value.sensitivity, value.isDefault);
}
