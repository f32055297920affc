// The Qt Designer plugin of the control: DBUpdateWidget in Designer's widget
// box, in a group of its own, with its picture; its properties in the
// property editor and in the .ui files Designer saves; its context menu
// (DBUpdateTaskMenu); its introduction on first placement (PrepareForDesigner).
#pragma once

#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

namespace dbupdate::qt {

class DBUpdateDesignerPlugin : public QObject, public QDesignerCustomWidgetInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QDesignerCustomWidgetInterface_iid)
  Q_INTERFACES(QDesignerCustomWidgetInterface)

 public:
  explicit DBUpdateDesignerPlugin(QObject* parent = nullptr);

  QString name() const override;
  QString group() const override;
  QString toolTip() const override;
  QString whatsThis() const override;
  QString includeFile() const override;
  QIcon icon() const override;
  bool isContainer() const override { return false; }
  QString domXml() const override;
  QWidget* createWidget(QWidget* parent) override;
  bool isInitialized() const override { return initialized_; }
  void initialize(QDesignerFormEditorInterface* core) override;

 private:
  bool initialized_ = false;
};

}  // namespace dbupdate::qt
