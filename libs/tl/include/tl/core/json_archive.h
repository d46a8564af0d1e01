#pragma once
/// The exception of the two-way JSON archive steps (json_value::serialize).
/// Only the float step throws it, with the message "Cannot Read Double", when
/// its node holds no number; the point, face and polyline steps built on it
/// let it pass. Every other failed read is reported by a false result.

#include "tl/core/json_value.h"

#include <string>
#include <utility>

/// Thrown by value; deliberately not derived from std::exception, so handlers
/// that catch std::exception do not take it.
class json_archive_error
{
public:
    explicit json_archive_error(std::wstring message) : m_message(std::move(message)) {}

    const std::wstring& message() const { return m_message; }

private:
    std::wstring m_message;
};
