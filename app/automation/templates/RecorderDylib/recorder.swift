// Tap recorder of Tessarin Studio, inserted into the app under test for one launch
// (DYLD_INSERT_LIBRARIES). It watches the touches the app dispatches and reports every
// tap, with the accessibility identifier and label of the element under it, as one line
// of JSON to the studio's listener on the loopback address, port TSR_PORT. The app
// behaves as before: every event still goes to its own dispatch.
#if canImport(UIKit)
import Foundation
import Network
import ObjectiveC
import UIKit

@_cdecl("tsr_autostart")
public func tsr_autostart() {
    var port: UInt16 = 52673
    if let text = ProcessInfo.processInfo.environment["TSR_PORT"], let value = UInt16(text) {
        port = value
    }
    RecorderCore.shared.start(port: port)
}

final class RecorderCore {
    static let shared = RecorderCore()

    // A touch that moves this far between began and ended is a swipe, no tap.
    private let tapSlop: CGFloat = 12
    // The element search goes no deeper than this.
    private let maxDepth = 80

    private var connection: NWConnection?
    private var started = false
    private var touchStart = CGPoint.zero
    private static var hookInstalled = false

    func start(port: UInt16) {
        if started { return }
        started = true
        installSwizzleOnce()
        // No state handling: without a listener the taps are simply lost.
        guard let endpointPort = NWEndpoint.Port(rawValue: port) else { return }
        let connection = NWConnection(host: "127.0.0.1", port: endpointPort, using: .tcp)
        connection.start(queue: DispatchQueue(label: "tessarin.recorder"))
        self.connection = connection
    }

    private func installSwizzleOnce() {
        if RecorderCore.hookInstalled { return }
        let appClass: AnyClass = UIApplication.self
        guard let original = class_getInstanceMethod(appClass, #selector(UIApplication.sendEvent(_:))),
              let hook = class_getInstanceMethod(appClass, #selector(UIApplication.tsr_sendEvent(_:)))
        else { return }
        method_exchangeImplementations(original, hook)
        RecorderCore.hookInstalled = true
    }

    func process(_ event: UIEvent) {
        guard event.type == .touches, let touches = event.allTouches, !touches.isEmpty else { return }
        for touch in touches {
            switch touch.phase {
            case .began:
                touchStart = touch.location(in: touch.window)
            case .ended:
                let end = touch.location(in: touch.window)
                if hypot(end.x - touchStart.x, end.y - touchStart.y) < tapSlop {
                    emitTap(at: end, window: touch.window)
                }
            default:
                break
            }
        }
    }

    private func emitTap(at point: CGPoint, window: UIWindow?) {
        guard let window = window else { return }
        let screenPoint = window.convert(point, to: window.screen.coordinateSpace)

        var identifier: String?
        var label: String?
        var type: String?
        if let found = accessibilityInfo(at: screenPoint, in: window) {
            identifier = found.identifier
            label = found.label
            type = found.type
        }
        if (identifier ?? "").isEmpty && (label ?? "").isEmpty, let hit = window.hitTest(point, with: nil) {
            type = NSStringFromClass(Swift.type(of: hit))
            var view: UIView? = hit
            while let current = view {
                if let id = current.accessibilityIdentifier, !id.isEmpty {
                    identifier = id
                    break
                }
                if (label ?? "").isEmpty, let text = current.accessibilityLabel, !text.isEmpty {
                    label = text
                }
                view = current.superview
            }
        }

        let id = identifier ?? ""
        let text = label ?? ""
        let selector = !id.isEmpty ? id : text
        let size = window.bounds.size
        send([
            "kind": "tap",
            "selector": selector,
            "identifier": id,
            "label": text,
            "type": type ?? "?",
            "x": Double(point.x),
            "y": Double(point.y),
            "nx": size.width > 0 ? Double(point.x / size.width) : 0,
            "ny": size.height > 0 ? Double(point.y / size.height) : 0,
        ])
    }

    // The smallest element under `point` (screen coordinates) that has an identifier or
    // a label; among equal areas the first met in a depth-first walk.
    private func accessibilityInfo(at point: CGPoint, in window: UIWindow)
        -> (identifier: String?, label: String?, type: String)?
    {
        var best: (area: CGFloat, identifier: String?, label: String?, type: String)?

        func visit(_ node: NSObject, depth: Int) {
            let identifier = (node as? UIAccessibilityIdentification)?.accessibilityIdentifier ?? ""
            let label = node.accessibilityLabel ?? ""
            let frame = node.accessibilityFrame
            if frame.contains(point) && (!identifier.isEmpty || !label.isEmpty) {
                let area = frame.width * frame.height
                if best == nil || area < best!.area {
                    best = (area, identifier.isEmpty ? nil : identifier, label.isEmpty ? nil : label,
                            NSStringFromClass(Swift.type(of: node)))
                }
            }
            if depth >= maxDepth { return }
            let count = node.accessibilityElementCount()
            if count > 0 && count != NSNotFound {
                for index in 0..<count {
                    if let element = node.accessibilityElement(at: index) as? NSObject {
                        visit(element, depth: depth + 1)
                    }
                }
            }
            if let view = node as? UIView {
                for subview in view.subviews {
                    visit(subview, depth: depth + 1)
                }
            }
        }

        visit(window, depth: 0)
        guard let found = best else { return nil }
        return (found.identifier, found.label, found.type)
    }

    private func send(_ message: [String: Any]) {
        guard let connection = connection,
              var data = try? JSONSerialization.data(withJSONObject: message)
        else { return }
        data.append(10)
        connection.send(content: data, completion: .idempotent)
    }
}

extension UIApplication {
    // After the exchange this name runs the platform's own dispatch.
    @objc func tsr_sendEvent(_ event: UIEvent) {
        RecorderCore.shared.process(event)
        tsr_sendEvent(event)
    }
}
#endif
