#pragma once

#include <QObject>

#include "BaseSingleton.h"
#include "EdTypes.h"

class CGdEntity;
class CGdEntityPositioned;

// The editor-wide hub: senders call an emit operation, every panel connected to the matching signal is called
// directly, before the call returns. No data of its own; one instance, made on first GetInstance and destroyed
// by CBaseSingleton::DestroyAll. GUI thread only.
class CSignalHandler : public QObject, public TBaseSingleton<CSignalHandler> {
    Q_OBJECT
public:
    CSignalHandler();
    ~CSignalHandler() override;

    void EmitNewMap() { emit SigNewMap(); }
    void EmitSelectionChanged() { emit SigSelectionChanged(); }
    void EmitEntityPropertyChanges() { emit SigEntityPropertyChanges(); }
    void EmitEntityDoubleClicked() { emit SigEntityDoubleClicked(); }
    void EmitEntityDeleted() { emit SigEntityDeleted(); }
    void EmitEntityDeletedId(const CGdID* id) { emit SigEntityDeleted(id); }
    void EmitUndoRedoChanged() { emit SigUndoRedoChanged(); }
    void EmitEntityPropertiesUndone(CGdEntityPositioned* entity) { emit SigEntityPropertiesUndone(entity); }
    void EmitSecureZonesChanged(b32 on) { emit SigSecureZonesChanged(on); }
    void EmitEntityCreated(CGdEntity* entity) { emit SigEntityCreated(entity); }
    void EmitEntityRecreated(CGdEntity* entity) { emit SigEntityRecreated(entity); }
    void EmitRenderFilterChanged(u32 filter) { emit SigRenderFilterChanged(filter); }
    void EmitUndoRedoWeatherChanged() { emit SigUndoRedoWeatherChanged(); }
    void EmitGrassLayerParamsChanged(u32 layer) { emit SigGrassLayerParamsChanged(layer); }

signals:
    void SigNewMap();
    void SigSelectionChanged();
    void SigEntityPropertyChanges();
    void SigEntityDoubleClicked();
    void SigEntityDeleted();
    void SigEntityDeleted(const CGdID* id);
    void SigUndoRedoChanged();
    void SigEntityPropertiesUndone(CGdEntityPositioned* entity);
    void SigSecureZonesChanged(b32 on);
    void SigEntityCreated(CGdEntity* entity);
    void SigEntityRecreated(CGdEntity* entity);
    void SigRenderFilterChanged(u32 filter);
    void SigUndoRedoWeatherChanged();
    void SigGrassLayerParamsChanged(u32 layer);
};
