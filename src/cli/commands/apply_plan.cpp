#include "apply_plan.h"

#include "config/config_document.h"
#include "config/document_check.h"
#include "core/escaped_text.h"
#include "device/api/revavi_api.h"
#include "device/device_libraries.h"
#include "device/device_text.h"
#include "device/products.h"
#include "platform/read_file.h"
#include "settings/config_check.h"
#include "settings/settings_fields.h"

namespace CD = ConfigDocument;

bool TConfigFile::Load(const QString& path, QStringList& problems) {
    // A document longer than a device can hold is not one of its
    // documents; it is not cut. Nothing but a regular file is opened
    // for good: a FIFO or a device under the name never blocks.
    Platform::TFileRead read = Platform::ReadRegularFile(path, CD::MaxReadBytes);
    if (!read.Ok() && !read.TooLarge) {
        problems << QStringLiteral("%1 %2.").arg(path, read.Problem);
        return false;
    }
    FText = std::move(read.Bytes);
    if (read.TooLarge || FText.contains('\0')) {
        problems << QStringLiteral("%1 is not a configuration document: devices hold at "
                                   "most %2 bytes of text.")
                        .arg(path)
                        .arg(CD::MaxReadBytes);
        return false;
    }
    if (QString problem; FReader.LoadFromFileText(FText, problem) != 0) {
        problems << QStringLiteral("%1 is not a configuration document the devices can "
                                   "read%2.")
                        .arg(path, problem.isEmpty() ? QString() : QStringLiteral(": ") + problem);
        return false;
    }
    if (FReader.RootName() != QLatin1String(CD::Element::Root)) {
        problems << QStringLiteral("%1 is not a configuration document: its root element is "
                                   "<%2>, not <%3>.")
                        .arg(path, FReader.RootName(), QLatin1String(CD::Element::Root));
        return false;
    }
    // The document built below reads every unknown word as a default;
    // the file itself must say nothing the format does not know.
    if (const QStringList given = CheckDocumentAsGiven(FReader); !given.isEmpty()) {
        problems << given;
        return false;
    }
    return true;
}

bool TConfigFile::Check(bool withIdentity, QStringList& problems) const {
    TDocumentDevice device;
    device.EanHigh = MakerEanHigh;
    device.EanLow =
        FReader.ProductFamily() == QLatin1String(CD::FamilyEthernet) ? EanTesl : EanCorvanePlus;
    const TApplySettings apply = SettingsToApply(FReader, FReader, device, withIdentity);
    TVelm written;
    written.EanHigh = device.EanHigh;
    written.EanLow = device.EanLow;
    written.Password = apply.DevicePassword.left(CD::MaxPasswordLength);
    QStringList html;
    const QByteArray text = BuildCheckedDocument(apply.Settings, written, html);
    if (!html.isEmpty()) {
        problems << PlainLines(html);
        return false;
    }
    std::vector<char> reason(4096, '\0');
    if (text.isEmpty() || RemoteLib.nvrConfigVerifyXml(text.constData(), reason.data(),
                                                       std::int32_t(reason.size())) != 0) {
        problems << QStringLiteral("The devices would refuse the document:")
                 << FromDeviceText(reason.data(), reason.size());
        return false;
    }
    return true;
}

TDocumentDevice DocumentDevice(TJob& job, const TrevAviXML& document) {
    TDeviceService& service = job.Service();
    TDocumentDevice device;
    device.SerialNumber = std::uint32_t(service.Device().SerialNumber);
    device.EanLow = service.Device().EanLow;
    device.EanHigh = service.Device().EanHigh;
    device.SessionHostName = service.SessionHostName();
    if (DocumentProtects(document))
        device.SessionPassword = service.SessionPassword();
    return device;
}

TSettingsShape Shape(TJob& job, const QString& devicePassword) {
    return ShapeOf(job.Service().Device(), devicePassword);
}

TApplySettings PlanApply(TJob& job, const TrevAviXML& file, bool withIdentity) {
    TrevAviXML own;
    if (const QByteArray text = job.Service().ConfigText(); !text.isEmpty())
        own.LoadFromText(text);
    const TDocumentDevice device = DocumentDevice(job, own);
    const TEditorSettings ownSettings = SettingsFromDocument(own, device);
    TApplySettings apply = SettingsToApply(file, ownSettings, device, withIdentity);
    job.Result().Changes =
        ChangedFields(DocumentSettingFields(ownSettings, own, Shape(job, device.SessionPassword)),
                      SettingFields(apply.Settings, Shape(job, apply.DevicePassword)));
    // Keys left to the device help only when it has some for the mode.
    const int mode = apply.Settings.EncryptionMode;
    if (apply.Settings.KeyPlaceholder && mode != EncryptionMode::Open &&
        Shape(job, QString()).Wireless) {
        const char* element =
            EncryptionMode::IsWpa(mode) ? CD::Element::WpaWpa2 : CD::Element::Wep64Wep128;
        bool hasKeys = false;
        for (const char* name : {CD::Attribute::Passphrase, CD::Attribute::Key, CD::Attribute::Key1,
                                 CD::Attribute::Key2, CD::Attribute::Key3, CD::Attribute::Key4})
            hasKeys =
                hasKeys || !own.FindSecurityAttribute(element, name).value_or(QString()).isEmpty();
        if (!hasKeys)
            job.Result().Notes << QStringLiteral(
                                      "the file gives no %1 key and the device has none: "
                                      "it cannot join a protected network")
                                      .arg(TrevAviXML::EncryptionModeText(mode));
    }
    return apply;
}

namespace {

// The product family that a device's documents name, as the writer names
// it; empty for a product number of another maker, which names none.
QString DeviceFamily(const TVelm& device) {
    if (device.EanHigh != MakerEanHigh)
        return QString();
    return QLatin1String(ProductGroup(device.EanLow) == GroupD ? CD::FamilyEthernet
                                                               : CD::FamilyWireless);
}

} // namespace

QString RefusalOnDevice(TJob& job, const TrevAviXML& file, const TApplySettings& apply) {
    const TVelm& device = job.Service().Device();
    const QString family = DeviceFamily(device);
    if (!family.isEmpty() && file.ProductFamily() != family) {
        const QString fileFamily =
            file.ProductFamily().isEmpty()
                ? QStringLiteral("the file names no product family")
                : QStringLiteral("the file is for the %1 family").arg(file.ProductFamily());
        return QStringLiteral("%1; the device (%2) is of the %3 family")
            .arg(fileFamily, ProductName(device.EanLow), family);
    }
    TVelm written = device;
    written.Password = apply.DevicePassword;
    QStringList html;
    const QByteArray text = BuildCheckedDocument(apply.Settings, written, html);
    if (!html.isEmpty()) {
        QStringList lines = PlainLines(html);
        // The rules that failed, without the check's heading and closing line.
        if (lines.size() > 2)
            lines = lines.mid(1, lines.size() - 2);
        return QStringLiteral("the settings for this device do not pass the check: ") +
               lines.join(QLatin1Char(' '));
    }
    if (text.isEmpty())
        return QStringLiteral("the settings could not be made into a configuration document");
    std::vector<char> reason(4096, '\0');
    if (RemoteLib.nvrConfigVerifyXml(text.constData(), reason.data(),
                                     std::int32_t(reason.size())) != 0)
        return QStringLiteral("the device would refuse the document: ") +
               FromDeviceText(reason.data(), reason.size());
    return QString();
}

bool HoldsTheFile(const TJobResult& result) {
    return result.State == TJobResult::TState::Done && result.Changes.isEmpty();
}

void Refuse(TJob& job, const QString& refusal, bool written) {
    job.Result().Changes.clear();
    job.Result().Notes.clear();
    job.Fail(
        (written ? QStringLiteral("not written: ") : QStringLiteral("would not be written: ")) +
        refusal);
}
std::optional<TRunReport> LoadChecked(const QString& command, const QString& path,
                                      TConfigFile& file, bool withIdentity) {
    QStringList problems;
    if (file.Load(path, problems) && file.Check(withIdentity, problems))
        return std::nullopt;
    return EndedRun(
        command, ExitUsage,
        QStringLiteral("%1 cannot be applied; nothing was written.").arg(EscapeControls(path)),
        problems);
}

QString FieldsWouldChange(qsizetype count) {
    return count == 1 ? QStringLiteral("1 field would change")
                      : QStringLiteral("%1 fields would change").arg(count);
}
