// What the main window of TarvoModulo needs of the windows it opens: each window
// class implements the interface of its kind, and the main window reaches it
// through it once the window's factory (RegistroVentanas) has created it. A
// window that does not implement what its opening needs is reported as a window
// that could not be opened.
#pragma once

#include <QString>

// A window whose closing (its lists closed, what it stores as it goes) is made
// by whoever destroys it just before, out of any destructor: a closing may
// wait on the server while the windows repaint.
class ICierreAntesDeDestruir {
public:
    virtual ~ICierreAntesDeDestruir() = default;
    virtual void CerrarAntesDeDestruir() = 0;
};

// A maintenance window (the maintenance base form implements it): its placement
// when shown again, storing its record, and the state of its record dataset.
class IMantenimientoFacturacion : public ICierreAntesDeDestruir {
public:
    virtual ~IMantenimientoFacturacion() = default;
    // 0 container default, 2 centred, 3 filling the container.
    virtual int Alineacion() const = 0;
    // Stores the record: posts it first when Grabar and it is being edited,
    // then commits. May raise.
    virtual void GrabarRegistro(bool Grabar) = 0;
    // The record dataset is being edited, inserted or is in set-key state.
    virtual bool RegistroPendiente() const = 0;
    // Drops the pending edit of the record (its dataset's cancel).
    virtual void DescartarRegistro() = 0;
    // The pending edit found its record changed by another user since it was
    // read: storing it now writes over that user's change.
    virtual bool CambiadoPorOtroUsuario() const { return false; }
    // The pending edit found its record deleted by another user (CambiadoPorOtroUsuario
    // holds too); storing it then stores the record anew when GrabarRecreaBorrado,
    // and cannot store it otherwise.
    virtual bool BorradoPorOtroUsuario() const { return false; }
    virtual bool GrabarRecreaBorrado() const { return false; }
    // The pending edit is not stored (nor dropped) by closing the window without
    // the user's word: it writes over another user's change, or the window asks
    // for every change typed and not stored.
    virtual bool CambiosPorConfirmar() { return CambiadoPorOtroUsuario(); }
    // The record tab's help button (qvBotonAyudaFicha).
    virtual void AyudaFicha() = 0;
    void CerrarAntesDeDestruir() override {}
};

// A window that keeps changes of its own in memory until it saves them (the
// distribution list): before the main window closes it, the user says whether
// to save them ("Sí"), drop them ("No") or stay ("Cancelar"). False: the user
// stays on it, with its changes.
class ICambiosSinGuardar {
public:
    virtual ~ICambiosSinGuardar() = default;
    virtual bool HayCambiosSinGuardar() const = 0;
    virtual bool ResolverCambiosSinGuardar() = 0;
};

// The query of contracts not renewed (TFormConsultasRenovacion).
class IConsultasRenovacion {
public:
    virtual ~IConsultasRenovacion() = default;
    // Writes the year into RxSpinAnioActual; its change runs the selection.
    virtual void EstablecerAnioActual(int Anio) = 0;
};

// The CPI increment proposal (TFormConsultasIncrementoIPC): what it is given
// before it is shown. Its show takes AnioActual + 1 as the increment year.
class IConsultasIncrementoIPC {
public:
    virtual ~IConsultasIncrementoIPC() = default;
    // RxSpinAnioActual, the item index of ComboBoxTipoIPC (0 percentage,
    // 1 amount), the text of qvDBEditIPC and its ModoIPC (0 mode 1, 1 mode 2).
    virtual void EstablecerIPC(int AnioActual, int TipoIPC, const QString &ValorIPC, int ModoIPC) = 0;
};

// The listing-template and printed-form-template maintenance windows
// (TFormMantenimientoListados, TFormMantenimientoFormularios).
class IMantenimientoPlantillas {
public:
    virtual ~IMantenimientoPlantillas() = default;
    // Set to 3 (fill the container) by the window's creation.
    virtual int Alineacion() const = 0;
    // The template type and id to open: set only on a newly created window;
    // its first show then selects that type and opens that template.
    virtual void EstablecerPlantillaInicial(int Tipo, int Id) = 0;
};

// What the renewal and CPI launcher (TFormVentanaRenovacionEIPC) hands back
// once its modal show has ended.
struct EleccionRenovacionEIPC {
    int Resultado = 0;      // 1 renewal proposal, 2 CPI change proposal
    bool Cancelado = true;  // true unless one of the two proposal buttons closed it
    int AnioRenovacion = 0;
    int AnioIPC = 0;
    int TipoIPC = 0;   // 0 "PORCENTAJE", 1 "IMPORTE"
    int ModoIPC = 0;   // 0 mode 1, 1 mode 2
    QString ValorIPC;  // as typed
};

class IVentanaRenovacionEIPC {
public:
    virtual ~IVentanaRenovacionEIPC() = default;
    virtual EleccionRenovacionEIPC Eleccion() const = 0;
};
