#pragma once

// Key-value observing on our own objects. A class derives from Observable (or
// owns one), calls didChange() from its setters, and answers current values
// through valueForKey() (or a value provider) for observers that ask for the
// initial value.

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace foundation {

// Ends its observation when it goes away. Movable, not copyable; it may
// outlive the observed object.
class ObservationToken {
  public:
    ObservationToken() = default;
    ObservationToken(ObservationToken &&) noexcept;
    ObservationToken &operator=(ObservationToken &&) noexcept;
    ObservationToken(const ObservationToken &) = delete;
    ObservationToken &operator=(const ObservationToken &) = delete;
    ~ObservationToken();
    void reset();
    bool isActive() const;

    struct Entry;
    struct Registry;

  private:
    friend class Observable;
    ObservationToken(std::weak_ptr<Registry> registry, std::shared_ptr<Entry> entry);
    std::weak_ptr<Registry> registry_;
    std::shared_ptr<Entry> entry_;
};

class Observable {
  public:
    using Handler = std::function<void(const QVariant &oldValue, const QVariant &newValue)>;
    using ValueProvider = std::function<QVariant(const QString &key)>;

    Observable();
    virtual ~Observable();
    Observable(const Observable &) = delete;
    Observable &operator=(const Observable &) = delete;

    // With `initial`, the handler runs at once with an invalid old value and
    // the current value. Observers of a key run in the order they were added.
    [[nodiscard]] ObservationToken observe(const QString &key, Handler handler, bool initial = false);

    // Called by setters after the value has changed. Observers added during a
    // delivery first hear the next change; observers removed during it are not
    // called again. Safe from any thread; handlers run on the calling thread.
    void didChange(const QString &key, const QVariant &oldValue, const QVariant &newValue);

    // The current value for `key`: the provider's answer by default, invalid without one.
    virtual QVariant valueForKey(const QString &key) const;
    // For an owner that holds an Observable rather than deriving from it.
    void setValueProvider(ValueProvider provider);

    bool hasObservers(const QString &key) const;

  private:
    std::shared_ptr<ObservationToken::Registry> registry_;
    ValueProvider provider_;
};

} // namespace foundation
